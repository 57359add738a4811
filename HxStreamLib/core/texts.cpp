/*
 * Holds the library's texts in one constant table, keyed by message identifier, and turns a
 * compression code into the name to show. StringTable gives out a view of the table, while
 * CompressionName finds its text by adding the code to kFirstCompressionText. Texts with %d, %g or
 * %s are templates, so whoever formats one must pass arguments of the matching kind and order.
 * Some texts differ only in a capital letter, such as those of kInvalidSource and
 * kInvalidBatchSource, and must not be merged.
 */
#include "HxStreamLib/core/texts.h"

#include "common/errors/messages.h"
#include "interfaces/HxStreamLib/stream_types.types.h"

namespace hx::stream {
namespace {

// Scripts match on these texts, so their spelling and their trailing blanks stay.
constexpr HXU::StringResource kStrings[] = {
    {kLibraryNameText, u"HxStreamLib"},
    {kInvalidDestination, u"The Destination provided is invalid"},
    {kInvalidSource, u"The Source provided is invalid"},
    {kReadFailed, u"There was an error Reading the Image"},
    {kWriteFailed, u"There was an error Writing the Image"},
    {kResourceInUse, u"This resource is already in use.  Please choose another."},
    {kNotEnoughMemory, u"There is not enough memory available on your machine.  Please close "
                       u"applications, open images, or restart your computer."},
    {kDiskFull, u"The disk or media does not contain enough space to store this image"},
    {kCorruptHeader, u"The image header is corrupt"},
    {kCorruptData, u"The image data is corrupt"},
    {kInvalidTag, u"Not a valid TiffTag"},
    {kNotSupported, u"This file format or functionality is not supported"},
    {kUnknownError, u"Uknown Error"},
    {kNoHelperClass, u"There is no helper class for this file format installed or instantiated.  "},
    {kNotASequence, u"The file has multiple images, but is not a sequence because the properties "
                    u"do not match.  The images must be opened individually."},
    {kNotOpen, u"You must first call Open in order to get/set this property"},
    {kNotInPreviewMode, u"You are attempting to get/set Preview Options, but the Stream library is "
                        u"not in PreviewMode."},
    {kCannotOpenMedia, u"Cannot open the Destination Media specified"},
    {kCodecMissing, u"The codec necessary to open this file cannot be found on this system. Note "
                    u"that many codecs are only available to 32-bit software."},
    {kNoOutputPath, u"OutputPath must be set"},
    {kInvalidBatchSource, u"The Source Provided is invalid"},
    {kInvalidBatchDestination, u"The Destination Provided is invalid"},
    {kOutputExists, u"Overwrite files = false, but this file already exists in the OutputPath.  "
                    u"Conversion of this image will fail"},
    {kNoTemplateStream, u"There is no Stream to use as a template for Writing"},
    {kCannotOpenFile, u"The File specified cannot be opened "},
    {kNotAllConverted, u"Not all requested files were converted"},

    {kFirstCompressionText + hxscNone, u"None"},
    {kFirstCompressionText + hxscLZW, u"LZW"},
    {kFirstCompressionText + hxscLZWDiff, u"LZW and Differencing"},
    {kFirstCompressionText + hxscJPEG, u"JPEG"},
    {kFirstCompressionText + hxscZIP, u"Zip"},
    {kFirstCompressionText + hxscRLE, u"RLE"},
    {kUnknownCompressionText, u"Unknown"},
    {kFirstCompressionText + hxscOTHER, u"Other"},
    {kJpeg2000LosslessText, u"JPEG2000 Lossless"},
    {kUncompressedText, u"Uncompressed"},

    {kChannelNumberText, u"Channel %d"},
    {kWavelengthText, u"%g nm"},
    {kChannelLabelText, u"Channel %s"},

    {kNewCategoryText, u"New category"},
    {kNumberedTagText, u"%s Tag %s"},
    {kNewTagText, u"New tag"},
    {kNamedTagText, u"%s %s"},
};

} // namespace

// The span points into constant data that lasts as long as the module, so the caller need not copy
// or free it.
std::span<const HXU::StringResource> StringTable()
{
    return kStrings;
}

// Looks the code up as an offset: hxscLZW gives the row kFirstCompressionText + hxscLZW, whose
// text is LZW. That text and the library's name, HxStreamLib, then go to the host, whose answer is
// returned.
std::u16string CompressionName(LONG compression)
{
    // Both ends count as known. A code outside them would otherwise land on an identifier beyond
    // the compression names, perhaps that of another text, so it gives Unknown without asking the
    // host.
    if (compression < hxscNone || compression > hxscOTHER)
        return HxFormatStringResource(kUnknownCompressionText);
    return HXU::GetHostMessageText(HxFormatStringResource(kFirstCompressionText + compression),
                                   HxFormatStringResource(kLibraryNameText));
}

} // namespace hx::stream
