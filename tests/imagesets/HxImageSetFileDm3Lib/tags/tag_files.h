#pragma once

// Tag trees to and from bytes, for the tests of the tag library.

#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"
#include "platform/base/byte_order.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/tags/tag_building.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hx::dm::test {

/// Bytes in memory as a sink.
class MemorySink : public AbstractSink {
public:
    explicit MemorySink(Bytes bytes = {}) : bytes_(std::move(bytes)) {}

    const Bytes& Contents() const { return bytes_; }

    std::uint64_t GetPosition() override { return position_; }
    std::uint64_t GetSize() override { return bytes_.size(); }
    std::uint64_t Read(void* buffer, std::uint64_t count, bool exact) override;
    void Seek(std::int32_t origin, std::int64_t offset) override;
    void SetSize(std::uint64_t size) override { bytes_.resize(size); }
    std::uint64_t Write(const void* buffer, std::uint64_t count, bool exact) override;

private:
    Bytes bytes_;
    std::uint64_t position_ = 0;
};

struct ReadTree {
    TagGroupRef root = TagGroup::NewGroup();
    TagReadResult result;
    bool hasRoot = false;
};

ReadTree ReadTagBytes(const Bytes& bytes);
ReadTree ReadTagFileAt(const std::filesystem::path& path);
/// The envelope around the root, as WriteTagFile writes it.
Bytes WriteTagBytes(const TagGroup& root, const TagStreamOps& ops);

/// Each data entry of the tree as "path<TAB>value", with lists' entries named TagGroup0, Data0
/// and so on by kind, and values written as Python writes them: the form of the values that
/// hyperspy's reader gives.
std::vector<std::string> FlattenTree(const TagGroup& group);

} // namespace hx::dm::test
