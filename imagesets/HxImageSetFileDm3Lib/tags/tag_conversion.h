#pragma once

// Tag values delivered in the types a caller asks for, values stored from other forms, and tag
// values as text.

#include "imagesets/HxImageSetFileDm3Lib/tags/tag_group.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace hx::dm {

class DataTypeDescriptor;
class TextAdapter;

/// Turns a run of bytes of one form into bytes of another.
class Converter {
public:
    virtual ~Converter() = default;
    virtual bool IsByteCopy() const { return false; }
    virtual void Begin() {}
    /// Converts as much as fits; both cursors move past what was converted.
    virtual bool Convert(const std::uint8_t*& source, const std::uint8_t* sourceEnd,
                         std::uint8_t*& destination, std::uint8_t* destinationEnd) = 0;
    virtual void End() {}
    /// The bytes that the whole source gives.
    virtual std::uint64_t OutputSize(const std::uint8_t* begin, const std::uint8_t* end) const = 0;
};

/// The byte copy.
class MoveConverter final : public Converter {
public:
    bool IsByteCopy() const override { return true; }
    bool Convert(const std::uint8_t*& source, const std::uint8_t* sourceEnd,
                 std::uint8_t*& destination, std::uint8_t* destinationEnd) override;
    std::uint64_t OutputSize(const std::uint8_t* begin, const std::uint8_t* end) const override
    {
        return static_cast<std::uint64_t>(end - begin);
    }
};

/// A converter made of two functions and their context.
class FuncConverter final : public Converter {
public:
    using SizeFunction = std::uint64_t (*)(const std::uint64_t* context, const std::uint8_t* begin,
                                           const std::uint8_t* end);
    using ConvertFunction = bool (*)(const std::uint64_t* context, const std::uint8_t*& source,
                                     const std::uint8_t* sourceEnd, std::uint8_t*& destination,
                                     std::uint8_t* destinationEnd);

    FuncConverter(std::array<std::uint64_t, 3> context, SizeFunction size, ConvertFunction convert)
        : context_(context), size_(size), convert_(convert)
    {
    }

    /// The byte copy as a function.
    static bool CopyBytes(const std::uint64_t* context, const std::uint8_t*& source,
                          const std::uint8_t* sourceEnd, std::uint8_t*& destination,
                          std::uint8_t* destinationEnd);

    bool IsByteCopy() const override { return convert_ == &CopyBytes; }
    bool Convert(const std::uint8_t*& source, const std::uint8_t* sourceEnd,
                 std::uint8_t*& destination, std::uint8_t* destinationEnd) override
    {
        return convert_(context_.data(), source, sourceEnd, destination, destinationEnd);
    }
    std::uint64_t OutputSize(const std::uint8_t* begin, const std::uint8_t* end) const override
    {
        return size_(context_.data(), begin, end);
    }

private:
    std::array<std::uint64_t, 3> context_;
    SizeFunction size_;
    ConvertFunction convert_;
};

/// Fills an entry: asked first with no buffer for its size.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual std::uint64_t Fill(std::uint8_t* buffer, std::uint64_t capacity) = 0;
};

/// The imaging type code (a descriptor key) of a tag data type, or 0.
std::uint32_t ImagingTypeCode(const TagDataType& type);
/// The tag data type of an imaging type.
TagDataType TypeFromImagingType(const DataTypeDescriptor& type);

/// The converter from data of type `source` to type `destination`, or none.
std::unique_ptr<Converter> BuildConversion(const TagDataType& source,
                                           const TagDataType& destination,
                                           const std::uint8_t* begin, const std::uint8_t* end);

bool CanGetAs(TagGroup& group, std::uint64_t index, const TagDataType& type);
/// The entry's data as `type` into the destination, through `converter`. False for a bad
/// index, a group, data not loaded, or no conversion.
bool GetAs(TagGroup& group, std::uint64_t index, const TagDataType& type, void* destination,
           std::uint64_t capacity, Converter& converter, std::uint64_t& written);
std::uint64_t GetConvertedLength(TagGroup& group, std::uint64_t index, const TagDataType& type);
bool ChangeType(TagGroup& group, std::uint64_t index, const TagDataType& type);
/// The entry's bytes, when its type is the one asked for (or an array of it); no conversion.
bool GetDataIfType(TagGroup& group, std::uint64_t index, const TagDataType& type,
                   const std::function<void(const std::uint8_t*, std::uint64_t)>& sink);

void SetDataConverted(TagGroup& group, std::uint64_t index, const TagDataType& type,
                      const std::uint8_t* begin, const std::uint8_t* end, Converter& converter);
void SetDataFrom(TagGroup& group, std::uint64_t index, const TagDataType& type, DataSource& source);
void SetExternalData(TagGroup& group, std::uint64_t index, const TagDataType& type,
                     std::shared_ptr<DataAccess> access);

/// The value as text in the adapter's code page; narrow text of the entry is in `codePage`.
bool GetTagAsText(std::uint32_t codePage, TagGroup& group, std::uint64_t index,
                  TextAdapter& adapter);
/// Stores the text as UTF-16.
void SetTagAsText(std::uint32_t codePage, TagGroup& group, std::uint64_t index,
                  TextAdapter& adapter);
bool GetTagAsText(TagGroup& group, std::uint64_t index, std::u16string& text);
void SetTagAsText(TagGroup& group, std::uint64_t index, std::u16string_view text);

/// Moves past wide spaces.
void SkipSpaces(const char16_t*& cursor, const char16_t* end);

} // namespace hx::dm
