#pragma once

// What the private tags of our own TIFF files record of an image, as the host keeps it: values of
// its attributes, its tint and its display range.

#include "common/tiff/directory_tags.h"
#include "common/tiff/info_records.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/image.h"

#include <optional>
#include <utility>

namespace hx::tiff {

/// A field of a private record as the value of an attribute; texts are Windows-1252.
Variant AttributeValue(const FieldValue& value);

/// The artist, the copyright and the "Software", "Make" and "Model" that a directory names, as the
/// image's; texts are Windows-1252.
void SetAuthorValues(const DirectoryTags& tags, const api::Image& image,
                     const api::Attributes& attributes);

/// Shows the image in the tint, and keeps it as its "Tint".
void SetImageTint(const api::Image& image, const api::Attributes& attributes, LONG tint);

/// The values of the directory's image record as the image's attributes, but its "Tint", which
/// the image is shown in: whether the record gave a tint.
bool SetImageRecordValues(const DirectoryTags& tags, const api::Image& image,
                          const api::Attributes& attributes);
/// As SetImageRecordValues, for a record of either form: the 1352 bytes that the TIFF stream
/// writes as well as the 1349 of other writers.
bool SetImageRecordValuesOfEitherForm(const DirectoryTags& tags, const api::Image& image,
                                      const api::Attributes& attributes);

/// The tint of a table of three ramps of 256 entries, red, green and blue: their last entries,
/// where any of them is bright. Nothing for a dark table or one of another size.
std::optional<LONG> TableTint(ByteSpan table);

/// The values of hxttLENS that are known, as "EmissionWavelength", "NumericalAperture" and
/// "RefractiveIndex".
void SetLensValues(const DirectoryTags& tags, const api::Attributes& attributes);

/// The black and the white level of hxttDISPRANGETAG, in the image's values: for floating-point
/// data its codes count 65535ths of the value range. Nothing where the tag sets no range.
std::optional<std::pair<double, double>> DisplayLevels(const DirectoryTags& tags, bool isFloat,
                                                       double minimum, double maximum);

} // namespace hx::tiff
