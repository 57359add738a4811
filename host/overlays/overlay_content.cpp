/*
 * Turns the content of an overlay into bytes and back. The format has no field names or lengths to
 * skip by, so each Read function must take exactly what its Write partner put, in the same order.
 * The reading side checks values before they are used, and most failures end in kDamaged.
 */
#include "host/overlays/overlay_content.h"

#include "host/objects/stored_text.h"

#include <cmath>

namespace hx::host {
namespace {

constexpr std::string_view kSignature = "HxOverlay";
constexpr std::uint32_t kVersion = 1;
constexpr HRESULT kDamaged = STG_E_DOCFILECORRUPT;

void WritePoint(ByteWriter& out, ShapePoint point)
{
    out.F32(point.x).F32(point.y);
}

ShapePoint ReadPoint(ByteReader& in)
{
    const ShapePoint point{in.F32(), in.F32()};
    Require(std::isfinite(point.x) && std::isfinite(point.y), kDamaged);
    return point;
}

void WriteFont(ByteWriter& out, const FontDescription& font)
{
    WriteText(out, font.name);
    out.F64(font.points).U8(font.bold).U8(font.italic).U8(font.underline).U8(font.strikethrough);
}

FontDescription ReadFont(ByteReader& in)
{
    constexpr double kMaxPoints = 1e6;
    // Braces evaluate their elements from left to right, so the reads follow the order in
    // WriteFont.
    const FontDescription font{ReadText(in), in.F64(),     in.U8() != 0,
                               in.U8() != 0, in.U8() != 0, in.U8() != 0};
    Require(font.points > 0 && font.points <= kMaxPoints, kDamaged);
    return font;
}

void WriteAppearance(ByteWriter& out, const Appearance& appearance)
{
    // The number of settings is not stored. Adding or removing one changes the layout and so calls
    // for another kVersion.
    for (const Appearance::Setting& setting : appearance.settings)
        out.I32(setting.value).I32(setting.given);
    out.U8(appearance.text.has_value());
    if (appearance.text)
        WriteText(out, *appearance.text);
    out.U8(appearance.font.has_value());
    if (appearance.font)
        WriteFont(out, *appearance.font);
}

Appearance ReadAppearance(ByteReader& in)
{
    Appearance appearance;
    for (Appearance::Setting& setting : appearance.settings)
        setting = {in.I32(), in.I32()};
    // A flag byte tells an absent text from an empty one; the font has its own.
    if (in.U8())
        appearance.text = ReadText(in);
    if (in.U8())
        appearance.font = ReadFont(in);
    return appearance;
}

void WriteShape(ByteWriter& out, const GraphShape& shape)
{
    out.U8(std::uint8_t(shape.kind)).I32(shape.id).I32(shape.templateId).U8(shape.selected);
    WriteAppearance(out, shape.appearance);
    out.U32(static_cast<std::uint32_t>(shape.points.size()));
    for (const ShapePoint point : shape.points)
        WritePoint(out, point);
    out.F64(shape.angle);
    WritePoint(out, shape.roundness);
    out.I32(shape.bitmap.width).I32(shape.bitmap.height).Append(shape.bitmap.bits);
}

void ReadPoints(ByteReader& in, GraphShape& shape)
{
    const std::size_t count = in.U32();
    // Tested before resize, so a false count cannot cause a huge allocation. With 80 bytes left
    // and 8 for each point, at most 10 points are accepted.
    Require(count <= in.Remaining() / sizeof(ShapePoint), kDamaged);
    // Other kinds have a fixed number of points, which the constructor of GraphShape has already
    // set up.
    Require(shape.kind == ShapeKind::Polygon || count == shape.points.size(), kDamaged);
    shape.points.resize(count);
    for (ShapePoint& point : shape.points)
        point = ReadPoint(in);
}

ShapeBitmap ReadBitmap(ByteReader& in)
{
    const LONG width = in.I32();
    const LONG height = in.I32();
    // Must come before the product below, which expects sizes that are not negative.
    Require(width >= 0 && height >= 0, kDamaged);
    const ByteSpan bits = in.Take(ShapeBitmap::RowBytes(width) * height);
    return {width, height, Bytes(bits.begin(), bits.end())};
}

GraphShape ReadShape(ByteReader& in)
{
    const std::uint8_t kind = in.U8();
    // Checked before the cast, so that later code sees only known kinds.
    Require(kind < kShapeKindCount, kDamaged);
    GraphShape shape{static_cast<ShapeKind>(kind), in.I32(), in.I32()};
    shape.selected = in.U8() != 0;
    // An object has every setting, whatever the bytes say.
    if (!shape.IsTemplate())
        shape.appearance = Appearance::Defaults();
    shape.appearance.Apply(ReadAppearance(in));
    ReadPoints(in, shape);
    shape.angle = in.F64();
    Require(std::isfinite(shape.angle), kDamaged);
    shape.roundness = ReadPoint(in);
    shape.bitmap = ReadBitmap(in);
    return shape;
}

} // namespace

Bytes EncodeOverlay(const OverlayContent& content)
{
    const OverlaySettings& settings = content.settings;
    ByteWriter out;
    out.Text(kSignature).U32(kVersion);
    out.I32(settings.layer).I32(settings.options).U8(settings.snapToPixelCenters);
    out.U32(static_cast<std::uint32_t>(content.shapes.size()));
    for (const GraphShape& shape : content.shapes)
        WriteShape(out, shape);
    return out.Release();
}

std::optional<OverlayContent> DecodeOverlay(ByteSpan bytes)
{
    if (!AsText(bytes).starts_with(kSignature))
        return std::nullopt;
    // The reader gets kDamaged as its failure code for data that ends too soon.
    ByteReader in(bytes, ByteOrder::Little, kDamaged);
    Require(in.Skip(kSignature.size()).U32() == kVersion, STG_E_INVALIDHEADER,
            "The stored overlay is of an unknown version.");

    OverlayContent content{.settings = {in.I32(), in.I32(), in.U8() != 0}};
    LONG lastId = 0;
    // Nothing is reserved from the stored count, so a false one merely runs out of bytes.
    for (std::uint32_t remaining = in.U32(); remaining > 0; --remaining) {
        const GraphShape& shape = content.shapes.emplace_back(ReadShape(in));
        // Compares with the previous object's identifier and then remembers this one: 1, 4, 9
        // passes, while 4, 4 or a first identifier of 0 fails. Replace needs this, as a duplicate
        // would not get into its map. Templates are left out because they share one mark.
        if (!shape.IsTemplate())
            Require(shape.id > std::exchange(lastId, shape.id), kDamaged);
    }
    return content;
}

} // namespace hx::host
