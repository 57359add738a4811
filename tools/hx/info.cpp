#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/frame.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "tools/hx/arrays.h"
#include "tools/hx/failure.h"
#include "tools/hx/image_files.h"
#include "tools/hx/image_sets.h"
#include "tools/hx/interrupts.h"
#include "tools/hx/process_end.h"
#include "tools/hx/set_description.h"
#include "tools/hx/text_description.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace hx::cli {
namespace {

Json ToJson(const Variant& value)
{
    if (value.IsMissing() || value.IsObject() || (value.Type() & ~VT_ARRAY) == VT_RECORD)
        return nullptr;
    if (value.IsArray()) {
        Json elements = Json::array();
        for (const Variant& element : ElementsOf(value))
            elements.push_back(ToJson(element));
        return elements;
    }
    switch (value.Type()) {
    case VT_BOOL:
        return value.As<bool>();
    case VT_BSTR:
    case VT_DATE:
        return ToUtf8(value.As<std::u16string>());
    case VT_R4:
    case VT_R8:
    case VT_CY:
        return value.As<double>();
    default:
        return value.As<LONGLONG>();
    }
}

/// The texts of the image, then the attributes of the image and those of its first frame.
Json AttributesOf(const api::Image& image)
{
    Json all = Json::object();
    const std::pair<const char*, std::u16string> texts[] = {
        {"Title", image.Title()},
        {"Artist", image.Artist()},
        {"Description", image.Description()},
    };
    for (const auto& [key, text] : texts) {
        if (!text.empty())
            all.emplace(key, ToUtf8(text));
    }
    for (const api::Attributes& attributes : {image.Attributes(), image.Frame(0).Attributes()}) {
        for (LONG i = 0; i < attributes.Count(); ++i) {
            const std::u16string key = attributes.Key(i);
            all.emplace(ToUtf8(key), ToJson(attributes.Value(key)));
        }
    }
    return all;
}

Json Describe(const api::Image& image)
{
    const api::SpatialCalib calibration = image.SpatialCalibration();
    return {
        {"width", image.Width()},
        {"height", image.Height()},
        {"frames", image.FrameCount()},
        {"channels", image.Channels()},
        {"bitsPerChannel", image.BitsPerChannel()},
        {"sampleType", SampleTypeOf(image)},
        {"pixelSize", calibration ? Json{calibration.ScaleX(), calibration.ScaleY()} : Json()},
        {"unit", calibration ? Json(ToUtf8(calibration.UnitAbbrev())) : Json()},
        {"intensityPoints", IntensityPointsOf(image)},
        {"attributes", AttributesOf(image)},
    };
}

/// What the header of a file says whose image cannot be made, as far as the stream tells it.
Json DescribeHeader(const api::Stream& stream)
{
    return {
        {"width", stream.Width()},
        {"height", stream.Height()},
        {"frames", stream.TotalFrames()},
        {"channels", stream.Channels()},
        {"bitsPerChannel", stream.BitDepth()},
        {"sampleType", nullptr},
        {"pixelSize", nullptr},
        {"unit", nullptr},
        {"intensityPoints", nullptr},
        {"attributes", Json::object()},
    };
}

/// The image that the header describes, or failing that what the stream knows of the header.
Json DescribeImage(const Session& session, const std::filesystem::path& file)
{
    const api::Stream stream = NewStream(session);
    OpenToRead(stream, file, hxSTREAM_READ_PROPERTIES);
    try {
        // Of the frames, their count and the first one's attributes are told: the properties of
        // the others would cost as much again each, and some files hold millions of frames.
        stream.SetEndFrame(0);
        Json described = Describe(stream.Read());
        described["frames"] = stream.TotalFrames();
        return described;
    } catch (const Error& error) {
        if (stream.Width() <= 0 || stream.Height() <= 0)
            throw;
        fmt::print(stderr, "hx: {} (only the header is described)\n", Failure(file, error).what());
        return DescribeHeader(stream);
    }
}

/// A pyramid as its library reads it, as the levels are read: the library knows what a slide's
/// description says of its pixel size and magnification, and reads samples that a stream may
/// refuse. What the stream found among the first page's tags is kept beside it.
Json DescribePyramid(const api::Image& pyramid, const Json& asStream)
{
    Json fields = Describe(pyramid);
    if (const auto tags = asStream.find("attributes"); tags != asStream.end()) {
        Json& attributes = fields["attributes"];
        for (const auto& [key, value] : tags->items()) {
            if (!attributes.contains(key))
                attributes[key] = value;
        }
    }
    JsonWriter writer(fields);
    WriteLevels(writer, pyramid);
    return fields;
}

/// The sets of a source that a stream has described already: a set library that refuses it costs
/// the user none of that description, only a line on standard error.
std::optional<api::ImageSets>
SetsBesideImage(const Session& session, const std::filesystem::path& file, std::size_t& missed)
{
    try {
        return OpenImageSets(session, file, missed);
    } catch (const Failure& failure) {
        fmt::print(stderr, "hx: {}\n", failure.what());
        ++missed;
        return std::nullopt;
    }
}

/// What a file is as an image, and the sets that a library made of it, which are written one
/// at a time rather than held as one tree.
struct FileDescription {
    Json fields = Json::object();
    std::optional<api::ImageSets> sets;
};

/// The file as an image, and as image sets where a library reads it so; a folder only as sets.
/// `missed` counts what could not be described: a set left out, or a refusal of either side
/// where the other described the file.
FileDescription DescribeFile(const Session& session, const std::filesystem::path& file,
                             std::size_t& missed)
{
    FileDescription described;
    std::exception_ptr asImage;
    if (!std::filesystem::is_directory(file)) {
        try {
            described.fields = DescribeImage(session, file);
        } catch (const Error&) {
            asImage = std::current_exception();
        }
        // The levels of a slide that the slide plug-in serves are those of its set.
        if (!IsServedSlide(session, file)) {
            if (const std::optional<api::Image> pyramid = OpenPyramid(session, file)) {
                described.fields = DescribePyramid(*pyramid, described.fields);
                asImage = nullptr;
            }
        }
    }
    const bool streamDescribed = !described.fields.empty() && !asImage;
    described.sets = streamDescribed ? SetsBesideImage(session, file, missed)
                                     : OpenImageSets(session, file, missed);
    if (!described.sets && asImage)
        std::rethrow_exception(asImage);
    Require(described.sets || !described.fields.empty(), E_INVALIDARG,
            "No image-set library reads the folder.");
    return described;
}

/// What the file is as an image, then its sets.
void WriteFile(DescriptionWriter& writer, const FileDescription& described)
{
    WriteFields(writer, described.fields);
    if (described.sets)
        WriteSets(writer, *described.sets);
}

/// What a file is as an image, and its sets, to leave to the process's end once it is written.
using HeldDescription = std::shared_ptr<FileDescription>;

HeldDescription DescribeFileToHold(const Session& session, const std::filesystem::path& file,
                                   std::size_t& missed)
{
    return std::make_shared<FileDescription>(DescribeFile(session, file, missed));
}

/// The JSON of the files described, as the serializer wrote the tree of them all: an object, or
/// for several files a list of objects that name them. A file that fails adds nothing, so the
/// text is held until every file is described.
class JsonDescriptions {
public:
    explicit JsonDescriptions(bool several) : several_(several) {}

    HeldDescription Add(const Session& session, const std::filesystem::path& file,
                        std::size_t& missed);
    bool Empty() const { return count_ == 0; }
    /// Once every file is described: a text that JSON cannot hold fails the whole, as the
    /// serializer did.
    void Print() const;

private:
    bool several_;
    std::size_t count_ = 0;
    TextPieces text_;
    std::exception_ptr unwritable_;
};

HeldDescription JsonDescriptions::Add(const Session& session, const std::filesystem::path& file,
                                      std::size_t& missed)
{
    HeldDescription described = DescribeFileToHold(session, file, missed);
    constexpr std::size_t kFileDepth = 2;
    TextPieces text;
    if (several_) {
        std::string& out = text.Back();
        out += count_ > 0 ? ",\n  {\n    \"file\": " : "\n  {\n    \"file\": ";
        try {
            AppendJsonText(out, file.string());
        } catch (const Json::exception&) {
            if (!unwritable_)
                unwritable_ = std::current_exception();
        }
        out += ",\n    \"info\": ";
    }
    JsonTextWriter writer(text, several_ ? kFileDepth : 0);
    WriteFile(writer, *described);
    writer.Finish();
    if (several_)
        text.Back() += "\n  }";
    if (!unwritable_)
        unwritable_ = writer.Unwritable();
    text_.Append(std::move(text));
    ++count_;
    return described;
}

void JsonDescriptions::Print() const
{
    if (unwritable_)
        std::rethrow_exception(unwritable_);
    if (several_)
        std::fputs("[", stdout);
    text_.WriteTo(stdout);
    std::fputs(several_ ? "\n]\n" : "\n", stdout);
}

/// The lines of the file's description, written as they are made, after a heading of its name
/// where `several` files are described. What is read is all opened before the first line.
HeldDescription PrintFileAsText(const Session& session, const std::filesystem::path& file,
                                std::size_t& missed, bool several, bool first)
{
    HeldDescription described =
        Concerning(file, [&] { return DescribeFileToHold(session, file, missed); });
    if (several)
        fmt::print("{}{}:\n", first ? "" : "\n", file.string());
    TextPieces text(stdout);
    Concerning(file, [&] {
        TextWriter writer(text, several ? 2 : 0);
        WriteFile(writer, *described);
    });
    text.Flush();
    return described;
}

} // namespace

void Info(const InfoOptions& options)
{
    Session session;
    session.Use(options.read);
    const bool several = options.files.size() > 1;
    JsonDescriptions json(several);
    std::size_t written = 0;
    std::size_t failed = 0;
    std::size_t missed = 0;
    for (const std::filesystem::path& file : options.files) {
        if (Interrupted())
            break;
        try {
            HeldDescription described;
            if (options.json) {
                described = Concerning(file, [&] { return json.Add(session, file, missed); });
            } else {
                described =
                    PrintFileAsText(session, file, missed, several, written == 0 && failed == 0);
                ++written;
            }
            // The sets of the other files are released as the next is read, which keeps the
            // memory of many files to that of the largest.
            if (&file == &options.files.back())
                LeaveToProcessEnd(std::move(described));
        } catch (const Failure& failure) {
            fmt::print(stderr, "hx: {}\n", failure.what());
            ++failed;
        }
    }
    session.LeaveToProcessEnd();
    // An interrupted command ends by its signal; only whole JSON is written.
    if (Interrupted())
        return;
    if (options.json && !json.Empty())
        json.Print();
    if (failed > 0 && several)
        throw std::runtime_error(
            fmt::format("{} of {} files could not be described", failed, options.files.size()));
    // What could not be described is named already; the status tells a script so.
    if (failed > 0 || missed > 0)
        throw AlreadyReported();
}

} // namespace hx::cli
