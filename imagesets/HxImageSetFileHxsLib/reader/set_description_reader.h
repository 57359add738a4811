#pragma once

// The readers of what a set file says of a set's channels, positions, times and resolutions.

#include "imagesets/HxImageSetFileHxsLib/document/set_record.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "interfaces/host/set_resolutions.h"
#include "platform/xml/xml.h"

namespace hx::imagesets {

/// Whether the items of a list are added to the host's list, or describe those that it holds in
/// their order, as a description read into a set that exists does: it adds only those beyond them.
enum class ListedItems { Added, Described };

/// A channel's display settings go to `record` where there is one.
void ReadChannels(const XmlNode& element, const api::ImageChannels& channels, SetRecord* record,
                  ListedItems items = ListedItems::Added);
/// The scan positions of a resolution level are checked against the level: a grid that does not
/// cover it, or a tile without a location, is 52008.
void ReadScanPositions(const XmlNode& element, const api::ScanPositions& positions,
                       const api::SetResolution& level = nullptr);
void ReadZPositions(const XmlNode& element, const api::ZPositions& positions);
void ReadSites(const XmlNode& element, const api::Sites& sites);
void ReadTimePoints(const XmlNode& element, const api::TimePoints& points,
                    ListedItems items = ListedItems::Added);
void ReadTimePhases(const XmlNode& element, const api::TimePhases& phases);
void ReadUserPositions(const XmlNode& element, const api::UserPositions& positions,
                       ListedItems items = ListedItems::Added);
/// The levels of a resolutions description, into the host's object, made when there is none, and
/// into the record.
void ReadResolutions(const XmlNode& element, SetRecord& record, api::SetResolutions& resolutions);
/// A probe only counts the levels.
void CountResolutionElements(const XmlNode& element, SetRecord& record);

/// The time of a time point: date-time text, a time alone on day 0, or a number as the file's
/// first readers wrote it. Empty is the earliest time, which is written back empty.
DATE ReadTimePointTime(std::u16string_view text);

} // namespace hx::imagesets
