/*
 * Holds what every kind of calibration shares: its texts, a cached content hash, equality and
 * storage. Text setters pass through ChangeText to Announce, which drops the cached hash and moves
 * the counter that host lists watch before it tells the listeners. Load and Save go through Decode
 * and Encode, which handle the header and texts here and leave the numbers to the derived class,
 * in the same order both ways.
 */
#include "host/calibration/calibration.h"

#include "host/calibration/length_unit.h"
#include "host/objects/service.h"
#include "host/objects/stored_text.h"
#include "platform/storage/compound_storage.h"

namespace hx::host {
namespace {

constexpr char16_t kStreamName[] = u"HxCalibration";
constexpr std::uint32_t kVersion = 1;

} // namespace

Calibration::~Calibration()
{
    // Lists compare this count with the one they last saw to decide how soon to look for dead
    // entries.
    if (listed_)
        ++listedDeaths_;
}

HRESULT Calibration::GetClassID(CLSID* clsid)
{
    return Guarded(kNoMember, [&] { Out(clsid) = ErrorClass(); });
}

HRESULT Calibration::IsDirty()
{
    // The saved count starts at zero and moves only when a Load or Save gets through.
    return ChangeCount() == savedChangeCount_ ? S_FALSE : S_OK;
}

// No storage is kept between calls, so the three that manage one have nothing to do.

HRESULT Calibration::InitNew(IStorage*)
{
    return S_OK;
}

HRESULT Calibration::SaveCompleted(IStorage*)
{
    return S_OK;
}

HRESULT Calibration::HandsOffStorage()
{
    return S_OK;
}

HRESULT Calibration::Load(IStorage* storage)
{
    return Guarded(kNoMember, [&] {
        Require(storage, E_POINTER);
        Decode(Storage(storage).ReadStream(kStreamName));
        // Read after Decode, whose own announcement may move the count; a count taken earlier
        // could make a freshly loaded calibration look changed.
        savedChangeCount_ = ChangeCount();
    });
}

HRESULT Calibration::Save(IStorage* storage, BOOL)
{
    return Guarded(kNoMember, [&] {
        Require(storage, E_POINTER);
        Storage(storage).WriteStream(kStreamName, Encode());
        savedChangeCount_ = ChangeCount();
    });
}

void Calibration::SetUnitName(std::u16string_view name)
{
    ChangeText(ID_IHxCalibration_UnitName, texts_.unitName, name);
}

void Calibration::ChangeText(DISPID id, CompactText& property, std::u16string_view text)
{
    // Equal text stops here, so the cached hash and the lists' indexes stay valid.
    if (property.View() == text)
        return;
    property = CompactOf(text);
    Announce(id);
}

void Calibration::Announce(DISPID id)
{
    // Dropped before the listeners run, since one of them may ask for ContentHash at once.
    contentHash_.reset();
    if (listed_)
        ++listedChanges_;
    FireObjectNotify(id);
}

// Both compare what Encode would store, part by part, without writing the class as text.

std::size_t Calibration::ContentHash() const
{
    if (contentHash_)
        return *contentHash_;
    // Whatever is mixed in here must also be compared by Equals, or two equal calibrations could
    // hash apart and a list would miss the match.
    std::size_t hash = std::hash<GUID>()(ErrorClass());
    const auto mix = [&](std::size_t part) { hash = hash * 1000003 ^ part; };
    for (const CompactText* text : {&texts_.name, &texts_.unitName, &texts_.unitAbbrev})
        mix(std::hash<std::u16string_view>()(text->View()));
    mix(NumbersHash());
    contentHash_ = hash;
    return hash;
}

bool Calibration::Equals(IHxCalibration* other) const
{
    const ComPtr<Calibration> implementation = ImplementationOf<Calibration>(other);
    return implementation && Equals(*implementation);
}

bool Calibration::Equals(const Calibration& other) const
{
    const Texts& texts = other.texts_;
    return other.ErrorClass() == ErrorClass() && texts.name.View() == texts_.name.View() &&
           texts.unitName.View() == texts_.unitName.View() &&
           texts.unitAbbrev.View() == texts_.unitAbbrev.View() && SameNumbers(other);
}

std::size_t Calibration::HashBytes(std::span<const std::byte> bytes)
{
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Bytes Calibration::Encode() const
{
    ByteWriter out;
    out.Text(ToString(ErrorClass())).U32(kVersion);
    for (const CompactText* text : {&texts_.name, &texts_.unitName, &texts_.unitAbbrev})
        WriteText(out, text->View());
    WriteNumbers(out);
    return out.Release();
}

void Calibration::Decode(ByteSpan bytes)
{
    ByteReader in(bytes, ByteOrder::Little, STG_E_DOCFILECORRUPT);
    const std::string kind = ToString(ErrorClass());
    Require(in.FixedText(kind.size()) == kind && in.U32() == kVersion, STG_E_INVALIDHEADER,
            "The stored calibration is of another kind or version.");

    // Braces fix the three reads from left to right, the order in which Encode wrote them.
    Texts texts{CompactOf(ReadText(in)), CompactOf(ReadText(in)), CompactOf(ReadText(in))};
    ReadNumbers(in);
    // Assigned only after ReadNumbers has succeeded, so a stream that fails there leaves the old
    // texts too.
    texts_ = std::move(texts);
    AnnounceNumbers();
}

} // namespace hx::host
