#include "tests/support/help_files.h"

#include "platform/base/byte_writer.h"
#include "platform/files/replacement.h"
#include "platform/help/help_file.h"

namespace hx::test {

void WriteHelpFile(const std::filesystem::path& path,
                   const std::map<std::string, std::string>& streams)
{
    constexpr std::uint32_t kFileHeaderSize = 0x60;
    constexpr std::uint32_t kDirectoryHeaderSize = 0x54;

    ByteWriter empty;
    empty.Text("ITSF").U32(3).U32(kFileHeaderSize).Zeros(0x3C);
    empty.U64(kFileHeaderSize)
        .U64(kDirectoryHeaderSize)
        .U64(kFileHeaderSize + kDirectoryHeaderSize);
    empty.Text("ITSP").U32(1).U32(kDirectoryHeaderSize).Zeros(0x48);
    WriteWholeFile(path, empty.Data());

    HelpFile file(path);
    for (const auto& [name, content] : streams)
        file.Write(name, AsBytes(content));
    file.Commit();
}

} // namespace hx::test
