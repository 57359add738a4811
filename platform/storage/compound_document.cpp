/*
 * Keeps a compound file as a tree of elements and moves it to and from disk through the codec
 * module. Load checks the signature and the limits, lets the codec read the directory and wraps
 * each stream in scratch content; WriteTo converts the tree back and checks the result. Commit
 * writes through a replacement file. The functions at the end translate failures into storage
 * codes and carry their text across COM calls by way of the thread's error object.
 */
#include "platform/storage/compound_document.h"

#include "platform/automation/error_info.h"
#include "platform/base/error.h"
#include "platform/base/library_folder.h"
#include "platform/com/shared_library.h"
#include "platform/files/replacement.h"
#include "platform/files/temporary.h"
#include "platform/storage/codec_limits.h"
#include "platform/storage/compound_codec.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <algorithm>

namespace hx {
namespace {

constexpr std::string_view kSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kBeyondLimits =
    "A compound file can hold at most 4 GiB, and 20,000 elements in one storage.";

const CompoundCodec& Codec()
{
    // Declared before the pointer that comes out of it. Both are statics, so the module is loaded
    // at the first use of the codec and not again for later ones.
    static const SharedLibrary module(LibraryFolder() / "libhx_compound_codec.so");
    static const CompoundCodec* codec =
        module.Function<decltype(HxCompoundCodec)>("HxCompoundCodec")();
    return *codec;
}

CompoundEntry ToEntry(std::u16string_view name, const CompoundElement& element)
{
    CompoundEntry entry{ToUtf8(name), element.content, element.clsid};
    for (const auto& [childName, child] : element.children)
        entry.children.push_back(ToEntry(childName, *child));
    return entry;
}

std::uint64_t ContentBytes(const CompoundElement& element)
{
    std::uint64_t total = element.content ? element.content->Size() : 0;
    for (const auto& [name, child] : element.children)
        total += ContentBytes(*child);
    return total;
}

HRESULT StorageCodeOf(HRESULT code)
{
    switch (code) {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
        return STG_E_FILENOTFOUND;
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
        return STG_E_PATHNOTFOUND;
    case HRESULT_FROM_WIN32(ERROR_INVALID_NAME):
        return STG_E_INVALIDNAME;
    case HRESULT_FROM_WIN32(ERROR_DISK_FULL):
        return STG_E_MEDIUMFULL;
    case E_ACCESSDENIED:
        return STG_E_ACCESSDENIED;
    default:
        return code;
    }
}

} // namespace

bool ElementNameOrder::operator()(const std::u16string& a, const std::u16string& b) const
{
    // Length decides first, so "Z" sorts before "aa". Names that differ only in case, such as
    // "Data" and "DATA", compare as equal, and a storage holds just one of them.
    if (a.size() != b.size())
        return a.size() < b.size();
    const auto upper = [](char16_t c) { return ToUpper(c); };
    return std::ranges::lexicographical_compare(a, b, {}, upper, upper);
}

// The choice of scratch space looks at path_, because the parameter has been moved from by then;
// path_ must therefore stay declared before scratch_.
CompoundDocument::CompoundDocument(std::filesystem::path path)
    : path_(std::move(path)), scratch_(path_.empty() ? CreateMemoryFile : CreateUnnamedFile)
{
}

std::shared_ptr<CompoundElement> CompoundDocument::NewStream()
{
    auto element = std::make_shared<CompoundElement>();
    element->content = std::make_shared<ScratchContent>(scratch_, nullptr);
    return element;
}

void CompoundDocument::MarkChanged()
{
    Require(!closed_, STG_E_REVERTED);
    changed_ = true;
}

void CompoundDocument::Load(const File& file)
{
    // Zeroed, so a file shorter than the signature simply fails the comparison.
    std::uint8_t start[kSignature.size()] = {};
    file.ReadSomeAt(0, start);
    Require(AsText(start) == kSignature, STG_E_FILEALREADYEXISTS, "This is not a compound file.");
    Require(IsWithinCodecLimits(file), STG_E_READFAULT, kBeyondLimits);
    // The tree is replaced only after the whole directory has been read, so a failure up to here
    // leaves root_ and changed_ as they were.
    root_ = ToElement(Codec().Read(file.Descriptor()));
    changed_ = false;
}

void CompoundDocument::WriteTo(File& file) const
{
    // Spares writing gigabytes in vain; the tables are checked once they are written.
    Require(ContentBytes(*root_) <= kLargestCompoundFile, STG_E_DOCFILETOOLARGE, kBeyondLimits);
    Codec().Write(ToEntry({}, *root_), file.Descriptor());
    // Writing succeeds for files that could never be read back.
    Require(IsWithinCodecLimits(file), STG_E_DOCFILETOOLARGE, kBeyondLimits);
}

void CompoundDocument::Commit()
{
    if (!changed_ || path_.empty())
        return;
    ReplacementFile file(path_);
    WriteTo(file.Draft());
    file.Commit();
    // Cleared last: when writing or replacing throws, the tree still counts as changed and a later
    // Commit tries again.
    changed_ = false;
}

std::shared_ptr<CompoundElement> CompoundDocument::ToElement(const CompoundEntry& entry)
{
    auto element = std::make_shared<CompoundElement>();
    element->clsid = entry.clsid;
    if (entry.content)
        element->content = std::make_shared<ScratchContent>(scratch_, entry.content);
    for (const CompoundEntry& child : entry.children)
        element->children.emplace(FromUtf8(child.name), ToElement(child));
    return element;
}

void RethrowAsStorageError()
{
    // Needs a current exception to rethrow. Types other than the two caught below pass on
    // unchanged.
    try {
        throw;
    } catch (const Error& error) {
        Throw(StorageCodeOf(error.Code()), error.Detail());
    } catch (const std::system_error& error) {
        const int number = error.code().value();
        Require(number != EILSEQ, STG_E_DOCFILECORRUPT, "The compound file is damaged.");
        const bool full = number == ENOSPC || number == EDQUOT || number == EFBIG;
        Throw(full ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT, error.what());
    }
}

HRESULT CodeKeepingReason() noexcept
{
    const HRESULT code = CurrentExceptionCode();
    try {
        throw;
    } catch (const Error& error) {
        // Converting or storing the text may itself throw; ToHResult keeps that from leaving a
        // noexcept function.
        ToHResult([&] { SetThreadError({.description = FromUtf8(error.Detail())}); });
    } catch (...) {
        // A failure that brings no text clears the thread's error object, so that CheckKeptReason
        // does not report the reason of an earlier one.
        SetErrorInfo(0, nullptr);
    }
    return code;
}

void CheckKeptReason(HRESULT code)
{
    if (SUCCEEDED(code))
        return;
    const std::optional<ErrorDetails> reason = TakeThreadError();
    Throw(code, reason ? ToUtf8(reason->description) : std::string());
}

} // namespace hx
