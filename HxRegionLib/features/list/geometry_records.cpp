/*
 * Writes the geometry of region, line and point collections into the text of a saved list, and
 * reads it back. Feature records hold a type, status flags and a counted row of values, whose
 * meaning KindOf derives from the type and the list's version. Regions kept as pixels can instead
 * be saved as one bitmap with its origin and connectivity. A third form, which is only read, is a
 * single line with a shape word, a name and whole-number coordinates. Writers and readers must
 * agree on the order of fields, since the values carry no labels.
 */
#include "HxRegionLib/features/list/geometry_records.h"

#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/features/model/feature_shaping.h"
#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/segmentation/bitmap_array.h"
#include "common/values/variant_stream.h"
#include "interfaces/host/errors.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace hx::region {
namespace {

using Values = std::vector<float>;

/// What the values of a feature's record are.
enum class RecordKind { Points, Box, RotatedBox, RoundedBox, Ellipse };

/// The limit for a line without a header: this much for the name, and so much for each point.
constexpr size_t kRoomForName = 255;
// A line that announces four points may thus have 255 + 4 * 30 = 375 characters.
constexpr size_t kRoomForPoint = 30;

/// The type, the flags and the count of values of an empty feature: "0 0 0" and a line feed.
constexpr size_t kShortestRecord = 6;

// The order of the tests matters: a rectangle type that also has coordinates is no box here, and
// whatever matches no shape is read as points. Versions before ListVersion::Properties have no
// angles, so a rotatable rectangle from them is a plain box of four values.
RecordKind KindOf(hxFeaturesType type, ListVersion version)
{
    const bool hasAngles = version >= ListVersion::Properties;
    if (HasAny(type, hxftRectangleAny) && !HasAny(type, hxftHasCoordsAny))
        return hasAngles && HasAny(type, hxftRotatableAny) ? RecordKind::RotatedBox
                                                           : RecordKind::Box;
    if (hasAngles && HasAny(type, hxftRoundedBoxAny))
        return RecordKind::RoundedBox;
    return HasAny(type, hxftEllipseAny) ? RecordKind::Ellipse : RecordKind::Points;
}

// These are minimums. A rounded box needs 4 edges, 2 corner values and an angle, which makes 7;
// the default covers the rotated box and the ellipse with 5. Points need one pair.
size_t RequiredValues(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Points:
        return 2;
    case RecordKind::Box:
        return 4;
    case RecordKind::RoundedBox:
        return 7;
    default:
        return 5;
    }
}

Values ValuesOf(const CHxFeaturesData& data, int32_t index, RecordKind kind)
{
    Values values;
    if (kind == RecordKind::Points) {
        values.reserve(2 * data.Points(index).size());
        for (const CHxPointF point : data.Points(index))
            values.insert(values.end(), {point.x, point.y});
    } else if (const Ellipse* ellipse = data.SubFeature(index).AsEllipse()) {
        values = {float(ellipse->centre.x), float(ellipse->centre.y), float(ellipse->width),
                  float(ellipse->height), float(ellipse->degrees)};
    } else {
        // Reached only for a feature that is neither points nor an ellipse, so it must be a box;
        // the pointer is not checked. The angle goes last, where GeometryFrom looks for it.
        const Box& box = *data.SubFeature(index).AsBox();
        values = {box.rect.left, box.rect.top, box.rect.right, box.rect.bottom};
        if (box.corner)
            values.insert(values.end(), {box.corner->x, box.corner->y});
        if (kind != RecordKind::Box)
            values.push_back(float(box.degrees));
    }
    return values;
}

std::vector<CHxPointF> PointsFrom(const Values& values)
{
    // An odd value at the end is dropped: five values make two points.
    std::vector<CHxPointF> points(values.size() / 2);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {values[2 * i], values[2 * i + 1]};
    return points;
}

// The caller must have checked the count against RequiredValues, as the values are indexed without
// a check.
CSubFeature GeometryFrom(const Values& v, RecordKind kind, Closure closure)
{
    if (kind == RecordKind::Points)
        return {PointsFrom(v), closure};
    if (kind == RecordKind::Ellipse)
        return CSubFeature(Ellipse{{v[0], v[1]}, v[2], v[3], NormalizeDegrees(v[4])});

    Box box{{v[0], v[1], v[2], v[3]}};
    if (kind == RecordKind::RoundedBox)
        box.corner = {v[4], v[5]};
    // The angle is the last required value, v[4] for a rotated box and v[6] for a rounded one.
    if (kind != RecordKind::Box)
        box.degrees = NormalizeDegrees(v[RequiredValues(kind) - 1]);
    return CSubFeature(box);
}

FeatureRecord ReadFeatureRecord(ListTextReader& in, ListVersion version,
                                const CHxFeaturesData& data)
{
    FeatureRecord record = NewFeatureRecord(data.Options());
    const auto type = static_cast<hxFeaturesType>(in.Hex());
    const RecordKind kind = KindOf(type, version);
    // Pixel types are refused because their data does not fit in a row of values. Lines and points
    // accept only coordinates, while regions accept shapes as well.
    in.Expect(!HasAny(type, hxftScanListAny) && (data.IsRegions() || kind == RecordKind::Points),
              "a type of feature that suits the item");
    record.status = static_cast<hxFeatureStatusFlags>(in.Hex());
    Values values(in.Count());
    std::ranges::generate(values, [&] { return in.Float(); });
    in.EndLine();

    // Setting a feature beyond the last leaves empty ones before it, and those are saved too.
    if (type == data.FamilyType())
        return record;
    in.Expect(values.size() >= RequiredValues(kind), "more values for the feature");
    // Points keep a single position and ignore further values; the other families get a
    // sub-feature, closed or open as the collection demands.
    if (data.IsPoints())
        record.SetPoint({values[0], values[1]});
    else
        record.subFeature = GeometryFrom(values, kind, data.GetClosure());
    return record;
}

CHxScanList PixelsFrom(ByteSpan block, CHxPoint origin, bool connect8)
{
    // An empty block stands for no pixels and is not decoded, but the connectivity is still kept.
    if (block.empty())
        return CHxScanList::Empty(connect8);
    const Variant bits = HXU::CHxVariantStream::Load(block);
    try {
        return ScanListFromBitmapArray(bits, origin, connect8);
    } catch (const Error& error) {
        // Each Require throws when its condition fails, so these two codes are replaced by ones
        // that describe the list, and any other error goes on unchanged.
        Require(error.Code() != E_INVALIDARG, kDamagedList, "A bitmap lies out of range.");
        Require(error.Code() != hxheWrongType, hxheWrongDimensions, "A bitmap is not of bytes.");
        throw;
    }
}

/// Takes whole numbers off the end of the line. Only their count tells them from a name that ends
/// in a number.
Values TakeCoordinates(const ListTextReader& in, std::string_view& line, size_t count)
{
    // Numbers are taken from right to left and reversed at the end. With a count of 4, "Cell 3 10
    // 20 30 40" yields 10, 20, 30, 40 and leaves the name "Cell 3". A sign or a decimal point
    // fails the check, as does a line with no name before the numbers.
    Values values;
    while (values.size() < count) {
        const std::string_view before = TrimRight(line, "0123456789");
        in.Expect(before.size() < line.size() && !before.empty() && IsSpace(before.back()),
                  "a name and its coordinates");
        values.push_back(static_cast<float>(LeadingInt(line.substr(before.size()))));
        line = TrimRight(before);
    }
    std::ranges::reverse(values);
    return values;
}

} // namespace

void WriteFeatureRecords(ListTextWriter& out, const CHxFeaturesData& data)
{
    for (int32_t index = 0; index < data.Count(); ++index) {
        hxFeaturesType type = FeatureType(data, index);
        // ReadFeatureRecord refuses pixel types, so such a feature is written as its outline,
        // under a type that KindOf maps to points.
        if (HasAny(type, hxftScanListAny))
            type = (type & ~hxftScanListAny) | hxftHasCoordsAny;
        const Values values = ValuesOf(data, index, KindOf(type, ListVersion::Properties));
        out.Hex(type).Hex(data.Record(index).status).Decimal(std::ssize(values));
        for (const float value : values)
            out.Float(value);
        out.EndLine();
    }
}

void ReadFeatureRecords(ListTextReader& in, int32_t count, ListVersion version,
                        CHxFeaturesData& data)
{
    std::vector<FeatureRecord> records;
    // As many as the rest of the text can hold, whatever a damaged count claims.
    records.reserve(std::min<size_t>(count, in.RemainingBytes() / kShortestRecord));
    // All records are read before any is appended, so a damaged one leaves the collection as it
    // was.
    while (std::ssize(records) < count)
        records.push_back(ReadFeatureRecord(in, version, data));
    if (count > 0)
        data.Append(std::move(records));
}

void WriteScanListRecord(ListTextWriter& out, const CHxFeaturesImpl& features)
{
    // The origin is saved apart from the bitmap, which has no position of its own;
    // ReadScanListRecord takes the fields in this same order.
    const CHxScanList& pixels = features.Data().GetScanList();
    const std::optional<Bytes> bits =
        HXU::CHxVariantStream::Save(BitmapToArray(GetBitmapBits(pixels)));
    Require(bits, E_FAIL, "The bitmap of the regions cannot be saved.");

    // Only regions keep their pixels, and they know no method but the default.
    out.Indent().Decimal(features.DefaultMaskMethod()).Decimal(hxsfmmDefault);
    out.Decimal(pixels.Bounds().left).Decimal(pixels.Bounds().top).Decimal(pixels.Connect8());
    out.Block(*bits);
}

void ReadScanListRecord(ListTextReader& in, CHxFeaturesImpl& features)
{
    constexpr int32_t kNoMethod = -1;
    features.SetDefaultMaskMethod(static_cast<hxSetFromMaskMethod>(in.Decimal()));
    const int32_t method = in.Decimal();
    // Braces guarantee evaluation from left to right, so the left edge is read before the top.
    // Parentheses would not.
    const CHxPoint origin{in.Decimal(), in.Decimal()};
    const bool connect8 = in.Decimal() != 0;
    // The block is the only field read within this call, so the order in which arguments are
    // evaluated does not matter. The call replaces the features and announces that.
    features.SetFromScanList(PixelsFrom(in.Block(), origin, connect8),
                             method == kNoMethod ? hxsfmmDefault : hxSetFromMaskMethod(method),
                             ID_IHxThreshold_Execute);
}

// The collection must be empty on entry, since the shape is built at index 0. The name returned is
// a view, not a copy, and is valid only as long as the text being read.
std::string_view ReadHeaderlessRecord(ListTextReader& in, CHxFeaturesData& regions)
{
    const bool isBox = in.TakeWord("Box");
    const bool isPolygon = !isBox && in.TakeWord("Polygon");
    in.Expect(isBox || isPolygon || in.TakeWord("Ellipse"), "a shape");
    const size_t pointCount = in.Keyword("0").Count();
    in.SkipSpace();
    std::string_view name = TrimRight(in.Line(kRoomForName + pointCount * kRoomForPoint), "\r");
    Values values = TakeCoordinates(in, name, 2 * pointCount);

    if (isPolygon) {
        regions.Append({NewFeatureRecord(regions.Options())});
        // A polygon without points stays in the collection as an empty feature.
        if (pointCount > 0)
            AddFeature(regions, 0, PointsFrom(values));
        return name;
    }

    // Makes the four edges safe to index: missing values become 0 and those beyond two points are
    // dropped. From 10, 20, 50, 40 comes a box with these edges, or an ellipse centred at (30,
    // 30), 40 wide and 20 high.
    values.resize(RequiredValues(RecordKind::Box));
    const CHxRectF r{values[0], values[1], values[2], values[3]};
    in.Expect(!r.IsEmpty(), "a rectangle that is not empty");
    if (isBox)
        SetShapeFeature(regions, 0, {r});
    else
        SetEllipseFeature(regions, 0, {ToDouble(r.Center()), r.right - r.left, r.bottom - r.top});
    return name;
}

} // namespace hx::region
