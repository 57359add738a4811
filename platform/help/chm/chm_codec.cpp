/*
 * Reads compressed help streams with libchm behind the HelpCodec interface: HxHelpCodec hands out
 * the codec, whose Open yields a file to read from piece by piece.
 */
#include "platform/help/help_codec.h"

#include <chm_lib.h>

namespace hx {
namespace {

class ChmFile final : public HelpCodec::File {
public:
    explicit ChmFile(chmFile* file) : file_(file, chm_close) {}

    std::uint64_t Read(std::uint64_t offset, std::uint64_t size, std::uint64_t done,
                       std::span<std::uint8_t> target) override
    {
        // The unit is filled in from the caller's numbers, so libchm need not look up a name.
        chmUnitInfo unit{.start = offset, .length = size, .space = CHM_COMPRESSED};
        const LONGINT64 read = chm_retrieve_object(file_.get(), &unit, target.data(),
                                                   LONGUINT64(done), LONGINT64(target.size()));
        // A negative result must not reach the cast, which would turn it into a huge count.
        return read > 0 ? std::uint64_t(read) : 0;
    }

private:
    std::unique_ptr<chmFile, decltype(&chm_close)> file_;
};

class ChmCodec final : public HelpCodec {
public:
    std::unique_ptr<File> Open(const char* path) const override
    {
        chmFile* file = chm_open(path);
        return file ? std::make_unique<ChmFile>(file) : nullptr;
    }
};

} // namespace
} // namespace hx

const hx::HelpCodec* HxHelpCodec()
{
    // One codec serves all callers, who do not own it.
    static const hx::ChmCodec codec;
    return &codec;
}
