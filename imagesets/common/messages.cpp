#include "imagesets/common/messages.h"

namespace hx::imagesets {
namespace {

// Scripts match on these texts, so their spelling and their double spaces stay.
constexpr HXU::StringResource kStrings[] = {
    {kInvalidDestinationPath, u"The destination file path provided is invalid."},
    {kInvalidSourcePath, u"The source file path provided is invalid."},
    {kSetReadFailed, u"There was an error reading the set file."},
    {kSetWriteFailed, u"There was an error writing the set file."},
    {kSetInUse, u"This set file is already in use.  Please choose another."},
    {kSetOutOfMemory, u"There is not enough memory available on your machine.  Please close "
                      u"applications, open images, or restart your computer."},
    {kSetDiskFull, u"The disk or media does not contain enough space to store this set."},
    {kCorruptSetHeader, u"The set file header is corrupt."},
    {kCorruptSetData, u"The set file image data is corrupt."},
    {kInvalidTiffTag, u"Not a valid TiffTag."},
    {kSetNotSupported, u"This file format or functionality is not supported."},
    {kSetUnknownError, u"Uknown error"},
    {kSetFormatNotSupported, u"This set file format is not supported by this application."},
    {kCannotOpenSetFile, u"Cannot open the destination file specified."},
    {kNoSetFileName, u"No file name provided, or file name is invalid."},
    {kObsoleteSetFile, u"The source file is an obsolete version of this file format which cannot "
                       u"be opened by this application."},
    {kNewerSetFile, u"The source file is an newer version of this file format which cannot be "
                    u"opened by this application. Please check for updates."},
    {kForeignImageSet, u"The image set provided is not the set opened by this File instance."},
    {kSetOptionsNotSupported, u"The source file uses options of this file format which are not "
                              u"supported by this application."},
};

} // namespace

std::span<const HXU::StringResource> SetMessageStrings()
{
    return kStrings;
}

} // namespace hx::imagesets
