#pragma once

#include "imagesets/HxImageSetFileHxsLib/writer/saved_sections.h"
#include "imagesets/HxImageSetFileHxsLib/writer/set_file_writer.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "interfaces/host/set_resolutions.h"
#include "interfaces/host/set_templates.h"

#include <unordered_map>
#include <unordered_set>

namespace hx::imagesets {

/// A dimension that the document lists; "Location" elements name it by its place in the list.
struct WrittenDimension {
    int kind = 0;
    LONG length = 0;
};

/// Writes the "ImageSet" element of each set of one document.
class SetElementWriter {
public:
    SetElementWriter(const SetWriting& writing, std::filesystem::path folder)
        : writing_(writing), folder_(std::move(folder))
    {
    }

    void Write(const api::ImageSet& set, XmlNode& parent, int level) const;
    /// A template is never narrowed, and has no frames.
    void WriteTemplate(const api::ImageSetTemplate& model, XmlNode& parent, int level) const;

private:
    /// What the writing of one set keeps.
    struct SetState {
        api::ImageSet set;
        SavedRegion saved;
        std::vector<WrittenDimension> dimensions;
    };

    void WriteAttributes(const SetState& state, XmlNode& element) const;
    void WriteDimensions(SetState& state, XmlNode& parent, int level) const;
    void WriteChannels(const api::ImageChannels& channels, const api::ImageSet* frames,
                       const SavedRegion& saved, XmlNode& parent, int level) const;
    void WriteImageChannel(const api::ImageChannel& channel, const api::Image& image,
                           XmlNode& parent, int level) const;
    void WriteImageAttributes(const api::Attributes& attributes, XmlNode& item, int level) const;
    void WriteScanPositions(const api::ScanPositions& positions, bool withLocations,
                            XmlNode& parent, int level) const;
    void WriteZPositions(const api::ZPositions& positions, const SavedRegion& saved,
                         XmlNode& parent, int level) const;
    void WriteSites(const api::Sites& sites, const SavedRegion& saved, XmlNode& parent,
                    int level) const;
    void WriteTimePoints(const api::TimePoints& points, const SavedRegion& saved, XmlNode& parent,
                         int level) const;
    void WriteTimePhases(const api::TimePhases& phases, XmlNode& parent, int level) const;
    void WriteResolutions(const api::SetResolutions& levels, XmlNode& parent, int level) const;
    void WriteActiveRegion(const SetState& state, XmlNode& parent, int level) const;
    bool WriteLocations(const SetState& state, const api::ImageSetLocations& location,
                        XmlNode& element, int level) const;
    void WriteImageData(const SetState& state, XmlNode& parent, int level) const;
    void TakeUserData(const api::ImageSet& set, XmlNode& element, int level) const;
    /// `spacing` places a frame without a Z of its own in the set's Z range.
    void WriteFrameSource(const std::optional<std::pair<double, double>>& spacing,
                          const api::FrameSource& source, bool located, XmlNode& parent,
                          int level) const;
    std::optional<FrameFileInfo> FrameFileInfoOf(const std::u16string& path) const;

    const SetWriting& writing_;
    std::filesystem::path folder_;
    /// The frame files that the save has read, by the paths that the host gives.
    mutable std::unordered_map<std::u16string, std::optional<FrameFileInfo>> frameFiles_;
    /// The images whose values the document has taken.
    mutable std::unordered_set<IUnknown*> attributedImages_;
};

} // namespace hx::imagesets
