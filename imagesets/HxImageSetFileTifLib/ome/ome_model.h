#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace hx::tifset {

// Absent values: -1 for an index, a colour or a date, 0.0 for a positive measure.

/// One channel of a Pixels element.
struct OmeChannel {
    std::u16string ID, Name, Fluor, ContrastMethod, AcquisitionMode, IlluminationType;
    double EmissionWavelength = 0.0;
    double ExcitationWavelength = 0.0;
    /// 0x00BBGGRR.
    std::int32_t Color = -1;
    std::int32_t SamplesPerPixel = 0;
    std::u16string DetectorRef;
    std::int32_t BinningX = 0;
    std::int32_t BinningY = 0;
    double DetectorGain = 0.0;
};

struct OmeLogicalChannel {
    std::u16string ID, LightSourceRef, DetectorRef;
    std::int32_t ChannelComponent = -1;
};

struct OmePlane {
    std::int32_t TheC = -1;
    std::int32_t TheZ = -1;
    std::int32_t TheT = -1;
    bool HasPositionXY = false;
    double PositionX = 0.0;
    double PositionY = 0.0;
    bool HasPositionZ = false;
    double PositionZ = 0.0;
    double ExposureTime = 0.0;
};

/// A file that TiffData names. Many blocks name one file, which is looked for once.
struct OmeNamedFile {
    std::u16string FileName;
    /// The text of the UUID element, which names the file whatever it is called now.
    std::u16string Uuid;
    /// The file found for the name and UUID once the description is read.
    std::filesystem::path Path;
};

/// A block of planes in one file: from IFD on, or, with IFD -1, wherever the dimension order puts
/// them.
struct OmeTiffData {
    /// Its entry in the document's `Files`; -1 for a block without UUID, whose planes lie in the
    /// file being read.
    std::int32_t File = -1;
    std::int32_t IFD = -1;
    std::int32_t FirstC = -1;
    std::int32_t FirstZ = -1;
    std::int32_t FirstT = -1;
    std::int32_t PlaneCount = 0;
};

/// The light of one image. Numbers stay as written; their unit is the file's.
struct OmeLightSource {
    std::u16string ID, Manufacturer, Model, SerialNumber;
    /// The name of the kind element as written: Laser, Filament, Arc or LightEmittingDiode.
    std::u16string Kind, Type, LaserMedium, Wavelength, Intensity;
};

/// Texts as written, numbers included.
struct OmeDetector {
    std::u16string ID, Manufacturer, Model, SerialNumber, Type, Gain, Offset, Voltage,
        AmplificationGain, Zoom;
};

struct OmeObjective {
    std::u16string ID, Manufacturer, Model, SerialNumber;
    double LensNA = 0.0;
    double NominalMagnification = 0.0;
    double WorkingDistance = 0.0;
    std::u16string Correction, Immersion;
};

/// Texts as written, numbers and units together.
struct OmeImagingEnvironment {
    std::u16string Temperature, AirPressure, Humidity, CO2Percent, O2Percent;
};

struct OmeImage {
    std::u16string Name;
    std::int32_t Index = -1;
    std::u16string ID;
    std::u16string StageLabelName;
    bool HasStagePosition = false;
    double StageX = 0.0;
    double StageY = 0.0;
    bool HasStageZ = false;
    double StageZ = 0.0;
    std::int32_t SizeX = -1;
    std::int32_t SizeY = -1;
    std::int32_t SizeZ = -1;
    std::int32_t SizeC = -1;
    std::int32_t SizeT = -1;
    /// The sample type as written: "uint8", "float" and the others.
    std::u16string Type;
    /// The samples of each pixel of its planes, as its first channel gives them.
    std::int32_t SamplesPerPixel = 1;
    std::int32_t FirstTiffData = -1;
    std::int32_t TiffDataCount = 0;
    /// The image's range in the document's Planes, as for TiffData.
    std::int32_t FirstPlane = -1;
    std::int32_t PlaneCount = 0;
    /// The directory of the image's first plane where no TiffData maps its planes: the images of
    /// a file lie there one after another.
    std::int64_t FirstDirectory = 0;
    std::vector<OmeChannel> Channels;
    std::u16string ObjectiveRef;
    double RefractiveIndex = 0.0;
    std::u16string Medium;
    double AcquisitionDate = -1.0;
    std::int32_t SignificantBits = -1;
    std::u16string Description;
    OmeLightSource LightSource;
    OmeImagingEnvironment ImagingEnvironment;
};

/// References by ID, each with the number after its last ':' as a first guess where the ID has
/// one; the guesses line up with the IDs only while every ID has one.
struct OmeReferences {
    std::vector<std::int32_t> RefHints;
    std::vector<std::u16string> RefIds;
};

struct OmeScreen : OmeReferences {
    std::u16string ID, Name;
};

struct OmeWellSample {
    std::int32_t Index = -1;
    std::u16string ID;
    double PositionX = 0.0;
    double PositionY = 0.0;
    std::int32_t ImageIndex = -1;
    std::u16string ImageRefId;
};

struct OmeWell {
    std::u16string ID, Name;
    std::int32_t Row = -1;
    std::int32_t Column = -1;
    std::vector<OmeWellSample> Samples;
};

/// Its references name well samples.
struct OmePlateAcquisition : OmeReferences {
    std::u16string Name;
};

struct OmePlate {
    std::u16string ID, Name;
    std::int32_t Rows = -1;
    std::int32_t Columns = -1;
    double WellOriginX = 0.0;
    double WellOriginY = 0.0;
    std::vector<OmeWell> Wells;
    std::vector<OmePlateAcquisition> Acquisitions;
};

/// What describes one acquisition of a plate-wide document: the screen, when there is one, the
/// plate and the acquisition.
struct OmeAcquisitionText {
    std::optional<std::u16string> Screen;
    std::u16string Plate, Acquisition;
};

/// A length unit as the host codes it, with its text when the host has no code for it.
struct OmeLengthUnit {
    std::int32_t code = 3;
    std::u16string name;
};

/// What one image set of the file is made of: the whole file, or a part of a plate.
struct OmeDocument {
    std::u16string Name;
    double CreationDate = -1.0;
    std::int32_t FrameCount = 0;
    std::int32_t FramesPerChannel = 0;
    std::vector<OmeChannel> Channels;
    std::int32_t SizeC = 0;
    /// The samples of one stored plane that are channels of their own: channel c is sample
    /// c % SamplesPerPlane of the planes of channel c / SamplesPerPlane. 1 where a plane is one
    /// channel, grey or colour.
    std::int32_t SamplesPerPlane = 1;
    std::int32_t SizeZ = 0;
    std::int32_t SizeT = 0;
    std::int32_t ImageCount = 0;
    std::int32_t AcquisitionCount = 0;
    /// One of each per acquisition of a plate-wide document.
    std::vector<std::u16string> AcquisitionNames;
    std::vector<OmeAcquisitionText> AcquisitionDescriptions;
    double PhysicalSizeZ = 0.0;
    /// The range of the planes' PositionZ, once a plane gives one.
    bool HasPositionZ = false;
    double MinPositionZ = 0.0;
    double MaxPositionZ = 0.0;
    /// In seconds, whatever unit the description gives it in.
    double TimeIncrement = 0.0;
    /// The pixel size of PhysicalSizeX and PhysicalSizeY, once the host was given it.
    bool HasCalibration = false;
    double PixelSizeX = 0.0;
    double PixelSizeY = 0.0;
    OmeLengthUnit CalibrationUnit;
    std::int32_t ZOrder = -1;
    std::int32_t TOrder = -1;
    std::int32_t COrder = -1;
    /// Where the files that TiffData names lie.
    std::filesystem::path Folder;
    bool MultiFrame = false;
    std::vector<OmeImage> Images;
    std::vector<OmeImage> FirstPassImages;
    std::int32_t FirstImageIndex = 0;
    std::vector<OmeTiffData> TiffDataList;
    std::vector<OmeNamedFile> Files;
    /// The entry in `Files` of each file name and UUID, in UTF-8, while the document is read.
    std::unordered_map<std::string, std::int32_t> FileIndex;
    std::vector<OmePlane> Planes;
    /// Where the planes lie: runs of planes, by their place in the document, each in one file
    /// from one directory on. A plane's place counts in the dimension order within its image,
    /// and the images follow one another by site and scan position.
    struct PlaneRun {
        std::uint64_t end = 0;
        /// The TiffData record that put the run there; -1 for a run of the file being read that
        /// no TiffData names.
        std::int32_t tiffData = -1;
        std::int64_t directory = 0;
    };
    std::map<std::uint64_t, PlaneRun> PlaneRuns;
    bool PlateWide = false;
    /// Screens in the first document only; plates in the plate-wide document; the samples of its
    /// acquisition in a document of one acquisition.
    std::vector<OmeScreen> Screens;
    std::vector<OmePlate> Plates;
    std::vector<OmeWellSample> WellSamples;

    /// The Channel element of channel c of the set, which the samples of one interleaved plane
    /// share; none for a channel that the description gives no element.
    const OmeChannel* ChannelRecord(std::int32_t c) const
    {
        const std::int32_t k = c / std::max(SamplesPerPlane, 1);
        return c >= 0 && std::size_t(k) < Channels.size() ? &Channels[std::size_t(k)] : nullptr;
    }
};

/// What the readers keep beside the documents while they read one description.
struct OmeReadState {
    /// The experiment's description and ID, one per line, and who did it.
    std::u16string ExperimentDescription, ExperimenterRef;
    std::u16string ExperimenterFirstName, ExperimenterMiddleName, ExperimenterLastName,
        ExperimenterEmail;
    /// The file being read, and the UUID its OME element gives it.
    std::filesystem::path FilePath;
    std::u16string FileUuid;
    std::vector<OmeLogicalChannel> LogicalChannels;
    /// One microscope for the whole file; the components of every Instrument in reading order.
    std::u16string MicroscopeManufacturer, MicroscopeModel, MicroscopeSerialNumber, MicroscopeType;
    std::vector<OmeDetector> Detectors;
    std::vector<OmeObjective> Objectives;
    /// Positions of Z, T and C after "XY" in the last DimensionOrder read; -1 when absent.
    std::int32_t ZOrder = -1;
    std::int32_t TOrder = -1;
    std::int32_t COrder = -1;
};

} // namespace hx::tifset
