/*
 * Keeps a font's look in one FontDescription and serves it two ways, through the typed IFont
 * methods and through late-bound dispatch. Both ways meet in the same helpers: SetPoints checks
 * each new size, and Style picks the flag that belongs to an identifier. DescribeFont goes the
 * opposite way and rebuilds a description through the IFont getters alone, so it also works for
 * fonts of another class.
 */
#include "platform/graphics/font.h"

#include "platform/com/object.h"
#include "platform/graphics/property_dispatch.h"

namespace hx {
namespace {

// Identifier 0 is DISPID_VALUE, which makes the name the default property. The flags run on from
// kSize, from 3 for kBold to 6 for kStrikethrough.
enum FontProperty : DISPID { kName = 0, kSize = 2, kBold, kItalic, kUnderline, kStrikethrough };

constexpr DispatchProperty kProperties[] = {
    {u"Name", kName},     {u"Size", kSize},           {u"Bold", kBold},
    {u"Italic", kItalic}, {u"Underline", kUnderline}, {u"Strikethrough", kStrikethrough},
};

// A CY is an integer in ten-thousandths, so 82500 is 8.25 points. The cast comes before the
// division to keep the fraction.
double ToPoints(CY size)
{
    return static_cast<double>(size.int64) / kCurrencyScale;
}

// Returns a reference, so that one switch serves reading and writing; from a const method it is a
// reference to const. It throws for kName and kSize too, so callers deal with those first.
template <class Description>
auto& Style(Description& font, DISPID id)
{
    switch (id) {
    case kBold:
        return font.bold;
    case kItalic:
        return font.italic;
    case kUnderline:
        return font.underline;
    case kStrikethrough:
        return font.strikethrough;
    default:
        Throw(DISP_E_MEMBERNOTFOUND);
    }
}

class Font final : public Implements<PropertyDispatch<IFontDisp>, IFont> {
public:
    explicit Font(const FontDescription& description) : font_(description)
    {
        // The description is already copied; this runs the check on its size, so that no font
        // comes to exist with an invalid one.
        SetPoints(description.points);
    }

    HRESULT get_Name(BSTR* name) override
    {
        return ToHResult([&] { Out(name) = AllocBstr(font_.name); });
    }

    HRESULT put_Name(BSTR name) override
    {
        return ToHResult([&] { font_.name = View(name); });
    }

    // A CY has four decimals, so a finer size is rounded on its way out.
    HRESULT get_Size(CY* size) override { return VarCyFromR8(font_.points, size); }

    HRESULT put_Size(CY size) override
    {
        return ToHResult([&] { SetPoints(ToPoints(size)); });
    }

    HRESULT get_Bold(BOOL* on) override { return GetStyle(kBold, on); }
    HRESULT put_Bold(BOOL on) override { return PutStyle(kBold, on); }
    HRESULT get_Italic(BOOL* on) override { return GetStyle(kItalic, on); }
    HRESULT put_Italic(BOOL on) override { return PutStyle(kItalic, on); }
    HRESULT get_Underline(BOOL* on) override { return GetStyle(kUnderline, on); }
    HRESULT put_Underline(BOOL on) override { return PutStyle(kUnderline, on); }
    HRESULT get_Strikethrough(BOOL* on) override { return GetStyle(kStrikethrough, on); }
    HRESULT put_Strikethrough(BOOL on) override { return PutStyle(kStrikethrough, on); }

private:
    std::span<const DispatchProperty> Properties() const override { return kProperties; }

    Variant Get(DISPID id) const override
    {
        if (id == kName)
            return font_.name;
        if (id == kSize)
            return ChangeType(Variant(font_.points), VT_CY);
        return Style(font_, id);
    }

    void Put(DISPID id, const VARIANT& value) override
    {
        // The size passes through currency, as in put_Size, so both ways round and check alike.
        // Whatever is neither name nor size is left to Style, which rejects unknown identifiers.
        if (id == kName)
            font_.name = As<std::u16string>(value);
        else if (id == kSize)
            SetPoints(ToPoints(ChangeType(value, VT_CY).cyVal));
        else
            Style(font_, id) = As<bool>(value);
    }

    HRESULT GetStyle(DISPID id, BOOL* on) const
    {
        return ToHResult([&] { Out(on) = Style(font_, id); });
    }

    HRESULT PutStyle(DISPID id, BOOL on)
    {
        // Any value but 0 switches the style on, so both 1 and -1 are read back as 1.
        return ToHResult([&] { Style(font_, id) = on != 0; });
    }

    void SetPoints(double points)
    {
        // Written as a test for "above 0", this also rejects NaN.
        Require(points > 0, E_INVALIDARG, "The size of a font must be above 0.");
        font_.points = points;
    }

    FontDescription font_;
};

} // namespace

ComPtr<IFontDisp> MakeFont(const FontDescription& description)
{
    return Make<Font>(description);
}

FontDescription DescribeFont(IUnknown* object)
{
    const ComPtr<IFont> font = Query<IFont>(object);
    // Takes the getter as a member pointer, so that each flag gets the same check of its result.
    const auto has = [&](HRESULT (IFont::*getStyle)(BOOL*)) {
        BOOL on = 0;
        Check((*font.*getStyle)(&on));
        return on != 0;
    };
    Bstr name;
    Check(font->get_Name(name.Put()));
    CY size{};
    Check(font->get_Size(&size));
    return {.name = name.String(),
            .points = ToPoints(size),
            .bold = has(&IFont::get_Bold),
            .italic = has(&IFont::get_Italic),
            .underline = has(&IFont::get_Underline),
            .strikethrough = has(&IFont::get_Strikethrough)};
}

} // namespace hx
