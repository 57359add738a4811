#pragma once

// Writes host image sets as set documents.

#include "imagesets/HxImageSetFileHxsLib/frames/frame_file_reader.h"
#include "imagesets/HxImageSetFileHxsLib/writer/user_data_window.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_templates.h"
#include "platform/xml/xml.h"

namespace hx::imagesets {

/// How a save writes its sets.
struct SetWriting {
    api::Engine engine;
    /// All of each set, or only what its active region holds.
    bool wholeSet = false;
    /// Descriptions alone: no frames, and no user data.
    bool informationOnly = false;
    /// Reads what a frame file says of a frame that no image holds.
    FrameFileReader* frames = nullptr;
    /// The plug-in, which the host is handed while a set's element is open for its user data.
    IUnknown* plugin = nullptr;
    /// Where the host's user data goes; without one a set document holds none.
    UserDataWindow* userData = nullptr;
};

/// The document of a collection of sets, or of one set where `sets` is null. The sets' dates are
/// stamped with the time of the save. Nothing is written to a file.
XmlDocument WriteSetDocument(const api::ImageSets& sets, const api::ImageSet& set,
                             const std::filesystem::path& path, const SetWriting& writing);

/// The document of a collection of templates, or of one template where `templates` is null.
XmlDocument WriteTemplateDocument(const api::ImageSetTemplates& templates,
                                  const api::ImageSetTemplate& model,
                                  const std::filesystem::path& path, const SetWriting& writing);

/// The folder that frame paths are written relative to: the set file's, empty for the root.
std::filesystem::path SetFileFolder(const std::filesystem::path& path);

/// A frame file's path as a set file stores it: below the folder, relative and with '/'; else in
/// full.
std::u16string StoredFramePath(const std::filesystem::path& frame,
                               const std::filesystem::path& folder);

} // namespace hx::imagesets
