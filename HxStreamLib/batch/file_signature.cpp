/*
 * Reads a file from start to end in blocks of 128 KiB, feeds each block to one MD5 context and
 * returns the digest as text. Progress is counted in steps of 4096 bytes, finer than the reads,
 * and each step lets the user cancel.
 */
#include "HxStreamLib/batch/file_signature.h"

#include "HxStreamLib/core/messages.h"
#include "common/progress/progress_meter.h"
#include "interfaces/host/errors.h"
#include "platform/base/numeric.h"
#include "platform/files/file.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>
#include <md5.h>

#include <array>

namespace hx::stream {
namespace {

constexpr std::uint64_t kBytesPerStep = 4096;
constexpr std::uint64_t kBytesPerRead = 32 * kBytesPerStep;

LONG StepsIn(std::uint64_t bytes)
{
    // Whole steps only: 4095 bytes are 0 steps, 8192 are 2.
    return Saturate<LONG>(static_cast<double>(bytes / kBytesPerStep));
}

std::u16string FinishDigest(MD5_CTX& context)
{
    std::array<std::uint8_t, MD5_DIGEST_LENGTH> digest;
    MD5Final(digest.data(), &context);
    std::string text;
    // Two bytes make a group, with a dash before each group but the first: 0A, 1B, 2C, 3D become
    // "0A1B-2C3D".
    for (std::size_t i = 0; i < digest.size(); i += 2)
        text += fmt::format("{}{:02X}{:02X}", i == 0 ? "" : "-", digest[i], digest[i + 1]);
    return FromUtf8(text);
}

} // namespace

std::u16string ComputeFileSignature(const std::filesystem::path& path, HXU::CHxProgressMeter& meter)
{
    File file(path, File::Mode::Read, kCannotOpenFile);
    file.SetErrorCode(E_ACCESSDENIED);
    const std::uint64_t size = file.Size();
    const HXU::ProgressLevel level(meter, u"Computing File Signature...", 0, StepsIn(size));

    MD5_CTX context;
    MD5Init(&context);
    Bytes block;
    std::uint64_t done = 0;
    // Runs once even for an empty file, which steps the meter but adds nothing to the digest.
    do {
        // The last block is shorter: 200000 bytes are read as 131072 and 68928.
        block.resize(std::min(size - done, kBytesPerRead));
        file.Read(block);
        std::size_t at = 0;
        do {
            Require(!meter.StepProgress(StepsIn(done + at + kBytesPerStep)), hxheCancelled);
            at += kBytesPerStep;
        } while (at < block.size());
        if (!block.empty())
            MD5Update(&context, block.data(), block.size());
        done += block.size();
    } while (done < size);
    return FinishDigest(context);
}

} // namespace hx::stream
