/*
 * Serves a Leica series as an image with one frame for each TIFF file it names. OpenFile parses
 * the description into series_, which then supplies the layout, the calibration and the labels of
 * the frames. ReadFrame works out the path of a plane and lets an inner TIFF stream, created at
 * the first plane and reused for the others, read it straight into the target image. CloseFile
 * drops both the stream and the series, so frames can be read only between the two calls.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/open_modes.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/lei/lei_series.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/lei.h"
#include "platform/base/scope.h"
#include "platform/com/activation.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"

#include <fmt/format.h>

namespace hx::stream {
namespace {

constexpr double kMicrometersPerMeter = 1e6;

/// Leica series: a description, and beside it a TIFF file for each plane.
class CHxStreamlei final : public CHxStreamCommon<IHxStreamlei> {
public:
    CHxStreamlei() : CHxStreamCommon({}) {}

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override;
    void ReadFrame(const FrameTransfer& frame) override;
    void ReadFrameProperties(const FrameTransfer& frame) override;
    std::vector<std::filesystem::path> OtherFilesRead() const override;

    /// Beside the description, in any case where it is not there as named.
    std::filesystem::path PlanePath(std::size_t plane) const;
    void Calibrate();
    void ReadPlane(const std::filesystem::path& path, const FrameTransfer& frame);

    LeiSeries series_;
    /// Z positions are in micrometres if the unit of the lengths is known.
    float zFactor_ = 1;
    /// The inner IUnknown of the TIFF stream. Any other interface of it would keep this one alive.
    ComPtr<IUnknown> planeStream_;
};

void CHxStreamlei::OpenFile(hxfmFileMode mode)
{
    RefuseWriting(mode);
    series_ = ParseLeiSeries(ReadWholeFile(Path()));
    // Samples of 12 bits are held in 16: the data type is UnsignedShort and the image has 16 bits,
    // while bitDepth still says 12.
    const bool hasBytes = series_.bitsPerSample == 8;
    DescribeFile({
        .width = series_.width,
        .height = series_.height,
        .channels = series_.samplesPerPixel,
        .frames = static_cast<std::int32_t>(series_.fileNames.size()),
        .dataType = hasBytes ? DataType::UnsignedChar : DataType::UnsignedShort,
        .bitDepth = series_.bitsPerSample,
        .colorModel = series_.samplesPerPixel == 1 ? hxcmMinIsBlack : hxcmRGB,
        .imageBits = hasBytes ? 8 : 16,
    });
    Calibrate();
}

void CHxStreamlei::CloseFile() noexcept
{
    // The next plane that is read creates a new stream.
    planeStream_ = nullptr;
    series_ = {};
}

void CHxStreamlei::ReadFrame(const FrameTransfer& frame)
{
    const std::size_t plane = frame.streamFrame;
    // An error from ReadPlane becomes the second sentence of the message, as in "The plane a.tif
    // cannot be read. It is missing, or no TIFF file."
    try {
        ReadPlane(PlanePath(plane), frame);
    } catch (const Error& error) {
        // To the caller a plane is no source of its own, but a part of the image.
        Throw(kReadFailed,
              fmt::format("The plane {} cannot be read. {}",
                          StoredNameToPath(series_.fileNames.at(plane)).string(), error.Detail()));
    }
}

std::vector<std::filesystem::path> CHxStreamlei::OtherFilesRead() const
{
    std::vector<std::filesystem::path> planes;
    for (std::size_t plane = 0; plane < series_.fileNames.size(); ++plane)
        planes.push_back(PlanePath(plane));
    return planes;
}

std::filesystem::path CHxStreamlei::PlanePath(std::size_t plane) const
{
    const std::filesystem::path name = StoredNameToPath(series_.fileNames.at(plane));
    // An absolute name loses its root here. Joined as it is, it would replace the folder of the
    // description instead of being looked up below it.
    const std::filesystem::path path = Path().parent_path() / name.relative_path();
    // If no companion is found, the path as named is returned, and the failure shows when the
    // plane is opened.
    return FindCompanion(path).value_or(path);
}

void CHxStreamlei::ReadFrameProperties(const FrameTransfer& frame)
{
    const FrameLabels labels = series_.LabelsOf(frame.streamFrame, zFactor_);
    // Date and description belong to the whole image, so they are set with the first frame only.
    // The other labels are set for each frame.
    if (frame.isFirst && labels.time)
        frame.image.SetDate(hxiiWholeImage, *labels.time);
    if (frame.isFirst && !series_.description.empty())
        frame.image.SetDescription(series_.description);
    labels.ApplyTo(frame.image.Frame(frame.imageFrame));
}

void CHxStreamlei::Calibrate()
{
    const LeiDimension x = series_.Along(LeiDimension::kX);
    const LeiDimension y = series_.Along(LeiDimension::kY);
    // The unit of X wins over that of Y, and an axis without a unit gets the size 1. With a step
    // of 0.5 in X and no unit in Y, the pixel size is 0.5 by 1 in the unit of X.
    if (const auto& unit = x.unit ? x.unit : y.unit)
        Calibrations().SetPixelSize(x.unit ? x.Step() : 1, y.unit ? y.Step() : 1, *unit);
    // Asked only after SetPixelSize, since it depends on the unit set there. For millimetres it is
    // 1000, so zFactor_ becomes 1e6 / 1000 = 1000 and a Z of 0.002 is stored as 2 micrometres.
    // Without a usable unit the lengths stay as they are.
    const double unitsPerMeter = Calibrations().UnitsPerMeter();
    zFactor_ = unitsPerMeter > 0 ? static_cast<float>(kMicrometersPerMeter / unitsPerMeter) : 1;
}

void CHxStreamlei::ReadPlane(const std::filesystem::path& path, const FrameTransfer& frame)
{
    // The stream is aggregated: this object is its controlling unknown, and planeStream_ holds the
    // inner one. ImplementationOf then gives access to the C++ object behind it.
    if (!planeStream_)
        planeStream_ = CreateObject(u"HxStreamLib.HxStreamtif", ControllingUnknown());
    const ComPtr<StreamBase> tiff = ImplementationOf<StreamBase>(planeStream_.Get());
    Require(tiff, E_NOINTERFACE);

    // Set up before Open, so that the stream is also closed when opening fails or the size check
    // throws. The next plane then finds it closed.
    const ScopeExit close([&] { tiff->Close(); });
    Require(SUCCEEDED(tiff->Open(Variant(PathText(path)), hxSTREAM_READ)), kReadFailed,
            "It is missing, or no TIFF file.");
    const FileLayout& plane = tiff->State().layout;
    // A larger plane is accepted.
    Require(plane.width >= Layout().width && plane.height >= Layout().height, kReadFailed,
            "It is smaller than the series says.");

    // The inner stream has settings of its own, so preview and origin are handed on for each
    // plane. Its progress meter is off, as one plane is only a part of the read.
    tiff->put_PreviewMode(ToVariantBool(frame.output.IsPreview()));
    tiff->put_ShowProgressMeter(VARIANT_FALSE);
    tiff->put_OriginX(frame.output.originX);
    tiff->put_OriginY(frame.output.originY);
    // Only frame 0 of the TIFF file is used. It lands in the image at the index of this plane.
    tiff->ReadStreamFrameInto(frame.image, frame.imageFrame, 0);
}

std::string RegistryScript()
{
    return FormatScript({
        .name = "lei",
        .description = "Leica Image",
        .extensions = "*.lei",
        .entries = {{.key = "LEI"}},
        .supports = {"ColorSpace RGB", "ColorSpace Mono", "DataTypes 8Bit Unsigned",
                     "DataTypes 16Bit Unsigned", "PixelTypes 8Bit", "PixelTypes 16Bit",
                     "PixelTypes 24Bit", "PixelTypes 48Bit", "Compression None", "Byte Order RGB",
                     "Support Sequence", "XYZ Position"},
        .denies = {"Compression Other"},
    });
}

} // namespace

// RegistryScript is handed over as a function, so the text is built only when it is called.
HXU::ClassEntry LeiClass()
{
    return {CLSID_HxStreamlei, u"HxStreamLib.HxStreamlei", Allocate<CHxStreamlei>, RegistryScript};
}

} // namespace hx::stream
