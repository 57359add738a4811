/*
 * Keeps a tag as two streams in the root storage: a header with the VARIANT type and the count,
 * each of 32 bits, and the bare data. The constructor works out both names from the frame and the
 * key, and reading, writing and removing share them, so the same pair leads to the same tag. Texts
 * are stored as Windows-1252 bytes, numbers as they lie in memory.
 */
#include "HxStreamLib/formats/workspace/workspace_tags.h"

#include "HxStreamLib/core/file_names.h"
#include "HxStreamLib/core/messages.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/numeric.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace hx::stream::workspace {
namespace {

/// The name of a tag's data is longer than a compound file allows, and so is always cut.
std::u16string ElementName(LONG frame, LONG key, const char16_t* suffix)
{
    return HxMakeSafeName(u"Frame" + FormatInteger(frame, 8) + u"Tag" + FormatInteger(key, 8) +
                          suffix);
}

std::size_t NumberBytes(std::uint32_t type)
{
    // Tested on all 32 bits before the cast, so 0x10003 does not pass as VT_I4. Types that hold
    // pointers, such as VT_BSTR or VT_DISPATCH, are kept out, because a stored pointer means
    // nothing later.
    const bool isNumber =
        (type >= VT_I2 && type <= VT_DATE) || type == VT_BOOL || (type >= VT_I1 && type <= VT_UINT);
    Require(isNumber, kInvalidTag, "A tag of a workspace is a text or an array of numbers.");
    return ValueSize(static_cast<VARTYPE>(type));
}

} // namespace

Tag::Tag(Storage root, LONG frame, LONG key)
    : root_(std::move(root)),
      headerName_(ElementName(frame, key, u"Info")),
      dataName_(ElementName(frame, key, u"Contents"))
{
}

Variant Tag::Read() const
{
    const ByteStream header = root_.TryOpenStream(headerName_);
    const ByteStream data = root_.TryOpenStream(dataName_);
    std::uint8_t fields[8];
    if (!header || !data || header.ReadSome(fields) != sizeof fields)
        return {};

    ByteReader in(fields);
    const std::uint32_t type = in.U32();
    const std::size_t count = in.U32();
    const std::size_t size = count * (type == VT_BSTR ? 1 : NumberBytes(type));
    // Three VT_I4 values need 12 bytes, so a stream of 10 fails; bytes beyond the needed size are
    // ignored.
    Require(size <= data.Size(), kInvalidTag, "The tag is cut short.");
    if (type == VT_BSTR)
        return FromWindows1252(UpToNul(AsText(data.Read(size))));

    SafeArray numbers(static_cast<VARTYPE>(type), count);
    data.Read({static_cast<std::uint8_t*>(numbers.Get()->pvData), size});
    return numbers;
}

void Tag::Write(const VARIANT& given) const
{
    const VARIANT value = Dereferenced(given);
    if (value.vt == VT_BSTR) {
        // The count includes the final NUL: "abc" is stored as 4 bytes.
        const std::string text = ToWindows1252(UpToNul(View(value.bstrVal))) + '\0';
        return Store(VT_BSTR, text.size(), AsBytes(text));
    }
    const VARTYPE type = BaseType(value.vt);
    const bool isArray = value.vt != type;
    const std::size_t count = isArray ? ElementCount(value.parray) : 1;
    const void* data = !isArray ? ValueArea(value) : count > 0 ? value.parray->pvData : nullptr;
    // NumberBytes runs before Store is entered, so a value of an unsuitable type leaves an
    // existing tag as it was.
    Store(type, count, {static_cast<const std::uint8_t*>(data), count * NumberBytes(type)});
}

void Tag::Remove() const
{
    // Each stream is looked for by itself, so removing a tag that is absent or half there is no
    // error.
    for (const std::u16string& name : {headerName_, dataName_}) {
        if (root_.TryOpenStream(name))
            root_.Remove(name);
    }
}

void Tag::Store(VARTYPE type, std::size_t count, ByteSpan data) const
{
    try {
        root_.WriteStream(headerName_,
                          ByteWriter().U32(type).U32(Narrow<std::uint32_t>(count)).Data());
        root_.WriteStream(dataName_, data);
    } catch (const Error& error) {
        Throw(kInvalidTag, error.what());
    }
}

} // namespace hx::stream::workspace
