#pragma once

#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/set_files.h"
#include "tests/support/host.h"

namespace hx::test {

/// A host with a TIFF plug-in whose parent is its engine.
class TifSetTest : public HostTest {
protected:
    TifSetTest();

    /// Opens the file as a new collection of image sets.
    api::ImageSets Open(const std::filesystem::path& path) const;
    /// Opens a file without the acquisition description, which has one channel, and loads it.
    api::Image LoadOnlyImage(const std::filesystem::path& path) const;

    api::ImageSetFile plugin;
    ScratchFolder folder;
};

} // namespace hx::test
