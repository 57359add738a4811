/*
 * Reads and writes compound files with libgsf and reports failures as std::system_error. Read
 * opens the directory, watches the log for damage and builds a tree of entries whose streams stay
 * open as GsfSource objects. Write goes the other way: it picks a sector size from the total
 * content, then creates, fills and closes each element depth first, the root last. Both work on a
 * FILE over a duplicate of the caller's descriptor. The damage flag is kept per thread, so reads
 * on different threads do not disturb each other's.
 */
#include "platform/storage/compound_codec.h"

#include "platform/base/scope.h"

#include <gsf/gsf.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace hx {
namespace {

constexpr int kDamaged = EILSEQ;
constexpr int kMaxDepth = 64;
constexpr std::size_t kBlockSize = 1 << 20;

constexpr auto kComplaints = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);

constexpr guint kMiniSectorSize = 64;
constexpr guint kSectorSize = 512;
constexpr guint kLargeSectorSize = 4096;

/// Files with small sectors may not exceed 2 GB; this leaves room for their tables.
constexpr std::uint64_t kLargeFileThreshold = 1'800'000'000;

void Ensure(bool condition, int error)
{
    if (!condition)
        throw std::system_error(error, std::generic_category());
}

struct Unref {
    // unique_ptr skips its deleter for null, which g_object_unref would not accept.
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using Owned = std::unique_ptr<T, Unref>;

/// libgsf reports a directory entry that it had to drop only to the log, and then carries on.
thread_local bool damageLogged = false;

void NoteDamage(const gchar*, GLogLevelFlags, const gchar* message, gpointer)
{
    const std::string_view text = message;
    const bool harmless = text.ends_with("Ignoring it.") || text.starts_with("Root directory");
    // The flag is only ever raised here, and Read clears it. A message that ends in "Ignoring it."
    // leaves it as it was, so a harmless one cannot hide earlier damage.
    damageLogged = damageLogged || !harmless;
}

FILE* OpenStdio(int descriptor, const char* mode)
{
    // A duplicate, so that closing the FILE leaves the caller's descriptor open. The two still
    // share one file offset, which is why Read rewinds.
    const int own = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    Ensure(own >= 0, errno);
    FILE* file = fdopen(own, mode);
    if (!file)
        close(own);
    // close may have changed errno by now, so a fixed code is reported.
    Ensure(file != nullptr, ENOMEM);
    return file;
}

class GsfSource final : public StreamSource {
public:
    explicit GsfSource(Owned<GsfInput> input) : input_(std::move(input)) {}

    std::uint64_t Size() const override { return gsf_input_size(input_.get()); }

    void ReadAt(std::uint64_t offset, MutableByteSpan target) const override
    {
        // gsf_input_seek returns true on failure. It moves the position of the input, so ReadAt
        // changes state although it is const.
        const bool seekFailed = gsf_input_seek(input_.get(), offset, G_SEEK_SET);
        Ensure(!seekFailed && gsf_input_read(input_.get(), target.size(), target.data()), kDamaged);
    }

private:
    Owned<GsfInput> input_;
};

/// `bytesLeft` keeps streams from claiming more, all together, than the file holds.
CompoundEntry ReadEntry(Owned<GsfInput> input, int depth, gsf_off_t& bytesLeft)
{
    // libgsf gives null for a directory or child that it cannot open; both callers pass that on
    // unchecked and rely on this test.
    Ensure(input && depth < kMaxDepth, kDamaged);
    const char* name = gsf_input_name(input.get());
    CompoundEntry entry{.name = name ? name : ""};

    GsfInfile* storage = GSF_INFILE(input.get());
    const int childCount = gsf_infile_num_children(storage);
    // A negative count marks a stream, while an empty storage gives 0. The budget runs through the
    // whole tree: in a file of 10,000 bytes, streams of 6,000 and 5,000 bytes leave 4,000 and then
    // -1,000, which is damage.
    if (childCount < 0) {
        bytesLeft -= gsf_input_size(input.get());
        Ensure(bytesLeft >= 0, kDamaged);
        entry.content = std::make_shared<GsfSource>(std::move(input));
        return entry;
    }

    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(storage),
                                  reinterpret_cast<guint8*>(&entry.clsid));
    for (int i = 0; i < childCount; ++i) {
        Owned<GsfInput> child(gsf_infile_child_by_index(storage, i));
        entry.children.push_back(ReadEntry(std::move(child), depth + 1, bytesLeft));
    }
    return entry;
}

std::uint64_t TotalSize(const CompoundEntry& entry)
{
    std::uint64_t total = entry.content ? entry.content->Size() : 0;
    for (const CompoundEntry& child : entry.children)
        total += TotalSize(child);
    return total;
}

bool WriteContent(const StreamSource& content, GsfOutput* output, MutableByteSpan buffer)
{
    // The last step may carry offset past the end, which ends the loop: with a buffer of 1 MiB,
    // 2.5 MiB go out as 1, 1 and 0.5. An empty stream writes nothing and succeeds.
    for (std::uint64_t offset = 0; offset < content.Size(); offset += buffer.size()) {
        const MutableByteSpan block =
            buffer.first(std::min<std::uint64_t>(buffer.size(), content.Size() - offset));
        content.ReadAt(offset, block);
        if (!gsf_output_write(output, block.size(), block.data()))
            return false;
    }
    return true;
}

/// Closing the root writes the small streams, the directory and the tables.
bool WriteEntry(const CompoundEntry& entry, GsfOutput* output, MutableByteSpan block)
{
    if (entry.content)
        return WriteContent(*entry.content, output, block) && gsf_output_close(output);

    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(output),
                                   reinterpret_cast<const guint8*>(&entry.clsid));
    for (const CompoundEntry& child : entry.children) {
        // The last argument asks for a storage when the child has no content. A successful
        // WriteEntry has closed the child before the loop creates the next one.
        const Owned<GsfOutput> childOutput(
            gsf_outfile_new_child(GSF_OUTFILE(output), child.name.c_str(), !child.content));
        if (!childOutput || !WriteEntry(child, childOutput.get(), block))
            return false;
    }
    return gsf_output_close(output);
}

GsfInfile* OpenDirectory(GsfInput* source)
{
#ifdef __SANITIZE_ADDRESS__
    // libgsf loses the few bytes of each entry that a damaged directory leaves unreachable.
    const __lsan::ScopedDisabler leakIsNotOurs;
#endif
    return gsf_infile_msole_new(source, nullptr);
}

class GsfCodec final : public CompoundCodec {
public:
    GsfCodec() { g_log_set_handler("libgsf:msole", kComplaints, NoteDamage, nullptr); }

    CompoundEntry Read(int descriptor) const override
    {
        FILE* file = OpenStdio(descriptor, "rb");
        std::rewind(file);
        const Owned<GsfInput> source(gsf_input_stdio_new_FILE("", file, /*keep_open=*/FALSE));
        Ensure(source != nullptr, EIO);

        // Some complaints have no domain. That log is everyone's, so it is only borrowed.
        const guint handler = g_log_set_handler(nullptr, kComplaints, NoteDamage, nullptr);
        const ScopeExit giveBack([handler] { g_log_remove_handler(nullptr, handler); });
        // An earlier damaged file read on this thread may have left the flag set.
        damageLogged = false;
        Owned<GsfInput> root(GSF_INPUT(OpenDirectory(source.get())));
        Ensure(!damageLogged, kDamaged);
        gsf_off_t bytesLeft = gsf_input_size(source.get());
        return ReadEntry(std::move(root), 0, bytesLeft);
    }

    void Write(const CompoundEntry& root, int descriptor) const override
    {
        // Destruction runs in reverse, so the objects of libgsf go before the FILE they write to.
        // The sink is told to keep it open, because fflush and ferror still need it after the root
        // is closed.
        const std::unique_ptr<FILE, int (*)(FILE*)> file(OpenStdio(descriptor, "wb"), std::fclose);
        const Owned<GsfOutput> sink(gsf_output_stdio_new_FILE("", file.get(), /*keep_open=*/TRUE));
        // Content of exactly 1,800,000,000 bytes still gets 512-byte sectors; one byte more gets
        // 4,096.
        const guint sectorSize =
            TotalSize(root) > kLargeFileThreshold ? kLargeSectorSize : kSectorSize;
        const Owned<GsfOutfile> output(
            gsf_outfile_msole_new_full(sink.get(), sectorSize, kMiniSectorSize));

        // Each block is read over before it is written, so the buffer is never cleared.
        const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
        // Cleared so that a code left by an earlier call is not taken for the cause. A step that
        // fails without setting errno is reported as EIO.
        errno = 0;
        // libgsf overlooks failures while it writes its tables, but the FILE remembers them.
        const bool written =
            output && WriteEntry(root, GSF_OUTPUT(output.get()), {block.get(), kBlockSize}) &&
            std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
        Ensure(written, errno != 0 ? errno : EIO);
    }
};

} // namespace
} // namespace hx

const hx::CompoundCodec* HxCompoundCodec()
{
    static const hx::GsfCodec codec;
    return &codec;
}
