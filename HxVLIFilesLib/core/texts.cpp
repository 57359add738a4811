/*
 * Holds the library's fixed texts in one table: its name, the names of the compression classes and
 * the message texts. The table is handed out whole, or read by position for the name of a
 * compression class.
 */
#include "HxVLIFilesLib/core/texts.h"

namespace hx::vli {
namespace {

constexpr LONG kLibraryName = 100;
// The eleven names from here on must stay in order and directly after the library's name, because
// CompressionName finds them by position and not by number.
constexpr LONG kFirstCompressionName = 2000;

// Callers match on these texts, so their spelling and their double blanks stay.
constexpr HXU::StringResource kStrings[] = {
    {kLibraryName, u"HxVLIFilesLib"},
    {kFirstCompressionName + 0, u"None"},
    {kFirstCompressionName + 1, u"LZW"},
    {kFirstCompressionName + 2, u"LZW and Differencing"},
    {kFirstCompressionName + 3, u"JPEG"},
    {kFirstCompressionName + 4, u"Zip"},
    {kFirstCompressionName + 5, u"RLE"},
    {kFirstCompressionName + 6, u"Unknown"},
    {kFirstCompressionName + 7, u"Other"},
    {kFirstCompressionName + 8, u"Default"},
    {kFirstCompressionName + 9, u"JPEG 2000 Lossless"},
    {kFirstCompressionName + 10, u"JPEG 2000"},
    {35951, u"The Destination provided is invalid"},
    {35952, u"The Source provided is invalid"},
    {35953, u"There was an error Reading the Image"},
    {35954, u"There was an error Writing the Image"},
    {35955, u"This resource is already in use.  Please choose another."},
    {35956, u"There is not enough memory available on your machine.  Please close applications, "
            u"open images, or restart your computer."},
    {35957, u"The disk or media does not contain enough space to store this image"},
    {35958, u"The image header is corrupt"},
    {35959, u"The image data is corrupt"},
    {35960, u"Not a valid TiffTag"},
    {35961, u"This file format or functionality is not supported"},
    {35962, u"Uknown Error"},
    {35963, u"There is no helper class for this file format installed or instantiated.  "},
    {35964, u"The file has multiple images, but is not a sequence because the properties do not "
            u"match.  The images must be opened individually."},
    {35965, u"You must first call Open in order to get/set this property"},
    {35966, u"N/A"},
    {35967, u"Cannot open the Destination Media specified"},
    {35968, u"The file name is missing or invalid."},
    {35969, u"This file uses options of this file format which are not supported by this "
            u"application."},
    {35970, u"This file type is only supported in the 64-bit release of this product."},
};

} // namespace

std::span<const HXU::StringResource> StringTable()
{
    // The span looks into constant storage, so it stays valid for as long as the library is
    // loaded.
    return kStrings;
}

std::u16string_view CompressionName(LONG compressionClass)
{
    // The 1 steps over the library's name, so class 3 reads entry 4, JPEG. The class must lie
    // between 0 and 10: the index is not checked, and 11 would land on the first message text.
    return kStrings[1 + compressionClass].text;
}

} // namespace hx::vli
