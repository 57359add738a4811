#include "HxStreamLib/formats/jpeg/jpeg_codec.h"

#include "HxStreamLib/core/raster_codec.h"
#include "platform/base/numeric.h"
#include "platform/files/file.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <functional>

#include <jpeglib.h>
// The messages depend on the version, so they follow it.
#include <jerror.h>

namespace hx::stream {
namespace {

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp13 = JPEG_APP0 + 13;
constexpr int kMostSmoothing = 100;

/// A block of 64 pixels with three channels takes at least one bit.
constexpr int kLargestExpansion = 64 * 3 * 8;

/// Each scan costs a pass over its components' blocks, even one that holds no data, so a file that
/// repeats empty scans would cost time without end. Refining each coefficient of a component bit by
/// bit takes far fewer than this.
constexpr int kMostScansPerComponent = 4 * 64;

constexpr std::chrono::milliseconds kCheckpointInterval{50};

/// What reading and writing share: the file with its buffer, and the way out of libjpeg's errors.
template <class Codec>
struct Session {
    Session(const std::filesystem::path& path, File::Mode mode) : file(path, mode)
    {
        codec.err = jpeg_std_error(&errors);
        codec.client_data = this;
        errors.error_exit = OnError;
        errors.output_message = [](j_common_ptr) {};
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&codec)); }

    /// Runs calls of libjpeg, which leaves them by longjmp: they must own nothing.
    template <class Calls>
    void Run(Calls calls)
    {
        // After an error, libjpeg's structures are fit only to be destroyed.
        if (failure[0] != '\0')
            Throw(E_FAIL, failure);
        if (setjmp(exit)) {
            if (pending)
                std::rethrow_exception(std::exchange(pending, nullptr));
            Throw(E_FAIL, failure);
        }
        calls();
    }

    /// Leaves libjpeg with a message of ours. The longjmp skips destructors, so nothing is made
    /// on the heap for it.
    template <class... Arguments>
    [[noreturn]] void Fail(fmt::format_string<Arguments...> text, Arguments&&... arguments)
    {
        *fmt::format_to_n(failure, sizeof failure - 1, text, std::forward<Arguments>(arguments)...)
             .out = '\0';
        std::longjmp(exit, 1);
    }

    /// Runs code of ours inside a callback, and lets its failure reach the caller as it is.
    template <class Action>
    void RunKeepingFailure(const Action& action)
    {
        try {
            action();
        } catch (...) {
            pending = std::current_exception();
        }
        // Not from inside the handler, which would never end.
        if (pending) {
            std::copy_n("Stopped.", sizeof "Stopped.", failure);
            std::longjmp(exit, 1);
        }
    }

    /// Runs code of ours inside a callback, which no exception may leave.
    template <class Action>
    void RunInCallback(J_MESSAGE_CODE message, Action action)
    {
        if (FAILED(ToHResult(action)))
            ERREXIT(&codec, message);
    }

    [[noreturn]] static void OnError(j_common_ptr codec)
    {
        Session& self = *static_cast<Session*>(codec->client_data);
        self.errors.format_message(codec, self.failure);
        std::longjmp(self.exit, 1);
    }

    File file;
    Bytes buffer = Bytes(32768);
    Codec codec{};
    jpeg_error_mgr errors{};
    std::jmp_buf exit{};
    char failure[JMSG_LENGTH_MAX] = {};
    /// What a callback of ours threw, to be thrown again once libjpeg has been left.
    std::exception_ptr pending;
};

template <class Library, class Codec>
Library& LibraryOf(Codec* codec)
{
    return static_cast<Library&>(*static_cast<Session<Codec>*>(codec->client_data));
}

} // namespace

struct JpegDecoder::Library : Session<jpeg_decompress_struct> {
    using Session::Session;

    static Library& Of(j_decompress_ptr codec) { return LibraryOf<Library>(codec); }

    void Refill()
    {
        static constexpr JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};
        std::size_t count = 0;
        RunInCallback(JERR_FILE_READ, [&] { count = file.ReadSome(buffer); });
        source.next_input_byte = count > 0 ? buffer.data() : kEndOfImage;
        source.bytes_in_buffer = count > 0 ? count : sizeof kEndOfImage;
    }

    void Skip(std::size_t count)
    {
        const std::size_t buffered = std::min(count, source.bytes_in_buffer);
        source.next_input_byte += buffered;
        source.bytes_in_buffer -= buffered;
        file.Seek(file.Position() + count - buffered);
    }

    std::uint8_t NextByte()
    {
        if (source.bytes_in_buffer == 0)
            Refill();
        --source.bytes_in_buffer;
        return *source.next_input_byte++;
    }

    void KeepMarker()
    {
        constexpr int kLengthBytes = 2;
        const int high = NextByte();
        const int size = (high << 8 | NextByte()) - kLengthBytes;
        if (size < 0)
            ERREXIT(&codec, JERR_BAD_LENGTH);

        std::vector<Bytes>& list = codec.unread_marker == kApp1    ? markers.app1
                                   : codec.unread_marker == kApp13 ? markers.app13
                                                                   : markers.comments;
        RunInCallback(JERR_OUT_OF_MEMORY, [&] { list.emplace_back(size); });
        for (std::uint8_t& byte : list.back())
            byte = NextByte();
    }

    static boolean OnMarker(j_decompress_ptr codec)
    {
        Of(codec).KeepMarker();
        return TRUE;
    }

    static boolean OnEmptyBuffer(j_decompress_ptr codec)
    {
        Of(codec).Refill();
        return TRUE;
    }

    /// libjpeg calls it before each row group that it takes in, and before each row that it gives.
    void Monitor()
    {
        const int mostScans = kMostScansPerComponent * codec.num_components;
        if (codec.input_scan_number > mostScans)
            Fail("The file has more than {} scans.", mostScans);
        if (!takingScans || !checkpoint)
            return;
        // A row group may take microseconds, and asking the host far longer.
        const auto now = std::chrono::steady_clock::now();
        if (now < nextCheckpoint)
            return;
        nextCheckpoint = now + kCheckpointInterval;
        RunKeepingFailure(checkpoint);
    }

    jpeg_source_mgr source{
        .init_source = [](j_decompress_ptr) {},
        .fill_input_buffer = OnEmptyBuffer,
        .skip_input_data = [](j_decompress_ptr c, long count) { Of(c).Skip(std::max(count, 0L)); },
        .resync_to_restart = jpeg_resync_to_restart,
        .term_source = [](j_decompress_ptr) {},
    };
    jpeg_progress_mgr progress{
        .progress_monitor =
            [](j_common_ptr c) { Of(reinterpret_cast<j_decompress_ptr>(c)).Monitor(); },
    };
    JpegMarkers markers;
    std::function<void()> checkpoint;
    std::chrono::steady_clock::time_point nextCheckpoint;
    /// While a file of several scans is taken in whole, before its first row.
    bool takingScans = false;
};

JpegDecoder::JpegDecoder(const std::filesystem::path& path)
    : library_(std::make_unique<Library>(path, File::Mode::Read))
{
    jpeg_decompress_struct& codec = library_->codec;
    library_->Run([&] {
        jpeg_create_decompress(&codec);
        codec.src = &library_->source;
        codec.progress = &library_->progress;
        for (const int marker : {kApp1, kApp13, JPEG_COM})
            jpeg_set_marker_processor(&codec, marker, Library::OnMarker);
        jpeg_read_header(&codec, TRUE);
    });
    const bool isColor = codec.num_components >= 3;
    codec.out_color_space = isColor ? JCS_RGB : JCS_GRAYSCALE;
    header_ = {
        .width = Narrow<std::int32_t>(codec.image_width),
        .height = Narrow<std::int32_t>(codec.image_height),
        .channels = isColor ? 3 : 1,
    };
}

JpegDecoder::~JpegDecoder() = default;

const JpegMarkers& JpegDecoder::Markers() const
{
    return library_->markers;
}

std::int64_t JpegDecoder::MostDecodedBytes() const
{
    return PlausibleBytes(library_->file.Size(), kLargestExpansion);
}

void JpegDecoder::ReadRow(std::int32_t row, MutableByteSpan line)
{
    jpeg_decompress_struct& codec = library_->codec;
    Require(std::cmp_greater_equal(row, codec.output_scanline) && row < header_.height &&
                std::ssize(line) >= header_.width * header_.channels,
            E_INVALIDARG);
    if (!started_)
        Start();
    library_->Run([&] {
        JSAMPROW target = line.data();
        while (std::cmp_less_equal(codec.output_scanline, row))
            jpeg_read_scanlines(&codec, &target, 1);
    });
}

void JpegDecoder::Start()
{
    started_ = true;
    Require(library_->codec.num_components <= 3, E_FAIL, "CMYK and YCCK are not supported.");
    // A progressive file is held whole by libjpeg, however little of it is wanted.
    Require(CheckedProduct(header_.width, header_.height, header_.channels) <= MostDecodedBytes(),
            E_FAIL, "The file is too short for an image of its size.");
    library_->takingScans = true;
    library_->Run([&] { jpeg_start_decompress(&library_->codec); });
    library_->takingScans = false;
}

void JpegDecoder::SetCheckpoint(std::function<void()> checkpoint)
{
    library_->checkpoint = std::move(checkpoint);
}

struct JpegEncoder::Library : Session<jpeg_compress_struct> {
    using Session::Session;

    static Library& Of(j_compress_ptr codec) { return LibraryOf<Library>(codec); }

    void Flush(std::size_t unused)
    {
        const ByteSpan filled(buffer.data(), buffer.size() - unused);
        RunInCallback(JERR_FILE_WRITE, [&] { file.Write(filled); });
        destination.next_output_byte = buffer.data();
        destination.free_in_buffer = buffer.size();
    }

    static boolean OnFullBuffer(j_compress_ptr codec)
    {
        Of(codec).Flush(0);
        return TRUE;
    }

    jpeg_destination_mgr destination{
        .next_output_byte = buffer.data(),
        .free_in_buffer = buffer.size(),
        .init_destination = [](j_compress_ptr) {},
        .empty_output_buffer = OnFullBuffer,
        .term_destination = [](j_compress_ptr c) { Of(c).Flush(c->dest->free_in_buffer); },
    };
};

JpegEncoder::JpegEncoder(const std::filesystem::path& path)
    : library_(std::make_unique<Library>(path, File::Mode::Create))
{
    library_->Run([&] { jpeg_create_compress(&library_->codec); });
    library_->codec.dest = &library_->destination;
}

JpegEncoder::~JpegEncoder() = default;

void JpegEncoder::Begin(const JpegHeader& header, int quality, int smoothing)
{
    Require(header.channels == 1 || header.channels == 3, E_INVALIDARG,
            "A JPEG file takes 1 or 3 channels.");
    jpeg_compress_struct& codec = library_->codec;
    codec.image_width = header.width;
    codec.image_height = header.height;
    codec.input_components = header.channels;
    codec.in_color_space = header.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    library_->Run([&] {
        jpeg_set_defaults(&codec);
        jpeg_set_quality(&codec, quality, FALSE);
        codec.smoothing_factor = std::clamp(smoothing, 0, kMostSmoothing);
        jpeg_start_compress(&codec, TRUE);
    });
}

void JpegEncoder::WriteRow(ByteSpan row)
{
    jpeg_compress_struct& codec = library_->codec;
    Require(row.size() >= codec.image_width * codec.input_components, E_INVALIDARG);
    JSAMPROW samples = const_cast<JSAMPLE*>(row.data());
    library_->Run([&] { jpeg_write_scanlines(&codec, &samples, 1); });
}

void JpegEncoder::Finish()
{
    library_->Run([&] { jpeg_finish_compress(&library_->codec); });
    library_->file.Close();
}

} // namespace hx::stream
