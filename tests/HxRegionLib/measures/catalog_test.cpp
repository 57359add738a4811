/*
 * Holds the table of measurements against the registered type library and then draws the
 * illustrations. The first test walks the functions of the library, keeps those marked as
 * measurements and looks each up by its id. It compares owner, form of result and family, and
 * counts on the way so that the totals can be checked after the loops. The second test draws a
 * picture for each entry of the table, and then asks whether a chosen few can be told apart.
 */
#include "HxRegionLib/measures/catalog.h"

#include "HxRegionLib/measures/illustration.h"
#include "interfaces/HxRegionLib/library.h"
#include "interfaces/host/custom_data.h"
#include "platform/typelib/library_view.h"
#include "tests/support/host.h"

#include <map>
#include <set>

namespace hx::region {
namespace {

/// What a property's name promises: "mRgn..." is one number per feature, "mlRef..." is lines.
bool FormSuitsName(const ResultForm& form, std::u16string_view name)
{
    const bool numeric = form.resultType == hxmrtNumeric;
    // The second letter decides, and case matters: "mlRef..." takes the branch for lines, while
    // "mLn..." and "mRgn..." fall to the default. The name must have at least two characters.
    switch (name[1]) {
    case u'p':
        return form.resultType == hxmrtHxPoints;
    case u'l':
        return form.resultType == hxmrtHxLines;
    case u'r':
        return form.resultType == hxmrtHxRegions;
    case u'i':
        return numeric && form.valueType == VT_I4 && form.dimensions == 1;
    case u'v':
        return numeric && form.dimensions == 2 && form.columns == 0;
    case u'a':
        // Names that begin with maRgnColoc may have a numeric form of any dimension; other names
        // with this letter need two.
        return numeric && (form.dimensions == 2 || name.starts_with(u"maRgnColoc"));
    default:
        return numeric && form.valueType == VT_R8 && form.dimensions == 1;
    }
}

TEST(MeasurementCatalog, AgreesWithTheExtensionInterfaces)
{
    // The lookup below uses at(), so a measurement under an interface that is not listed here
    // throws and fails the test.
    const std::map<std::u16string_view, hxMeasurementParent> kOwners = {
        {u"IHxRegions2", hxmpChildOfRegions},
        {u"IHxLines", hxmpChildOfLines},
        {u"IHxPoints", hxmpChildOfPoints},
        {u"IHxRefFeatures", hxmpChildOfRefFeatures},
    };
    // Holds distinct ids, while familySizes counts functions. An id declared by two functions
    // would count once here and twice there.
    std::set<LONG> declared;
    std::map<MeasureFamily, int> familySizes;
    std::map<std::u16string_view, std::set<MeasureFamily>> familiesOfClass;
    for (const auto& type : typelib::OpenRegisteredLibrary(LIBID_HxRegionLib).Model().types) {
        for (const typelib::Function& member : type.functions) {
            if (member.custom.Text(kCategoryKey) != u"Measurement")
                continue;
            const CatalogEntry* entry = FindMeasurement(member.id);
            // This has to stop the test, since the lines after it dereference the entry.
            ASSERT_TRUE(entry) << member.id;
            EXPECT_EQ(ParentOfFamily(entry->Family()), kOwners.at(type.custom.Text(kExtendsKey)));
            EXPECT_TRUE(FormSuitsName(entry->descriptor.form, member.name)) << member.id;
            declared.insert(member.id);
            ++familySizes[entry->Family()];
            familiesOfClass[member.custom.Text(kClassKey)].insert(entry->Family());
        }
    }

    // Each declared id was found in the table above, so equal sizes also mean that no entry of the
    // table lacks a declaration.
    EXPECT_EQ(declared.size(), MeasurementCatalog().size());
    using enum MeasureFamily;
    const std::map<MeasureFamily, int> kSizes = {
        {RegionEngine, 66}, {RegionBasic, 18}, {Colocalization, 10}, {Line, 23},
        {Point, 5},         {PointBestFit, 3}, {Reference, 28},
    };
    EXPECT_EQ(familySizes, kSizes);
    // Measurements that share a class must share a family too.
    for (const auto& [name, families] : familiesOfClass)
        EXPECT_EQ(families.size(), 1u);
    for (const LONG gap : {0, 20999, 21066, 21088, 21928})
        EXPECT_FALSE(FindMeasurement(gap));
}

TEST(MeasurementCatalog, IllustrationsTellKindsOfMeasurementApart)
{
    for (const CatalogEntry& entry : MeasurementCatalog()) {
        const Bitmap picture = DrawIllustration(entry);
        ASSERT_EQ(std::pair(picture.width, picture.height), std::pair(80, 60));
        // Pixels are indexes into the palette, so the largest must stay below its size. The check
        // after it wants at least one index above 0, which a blank picture would not have.
        EXPECT_LT(std::ranges::max(picture.pixels), picture.palette.size());
        EXPECT_GT(std::ranges::max(picture.pixels), 0) << entry.id;
    }

    const LONG kKinds[] = {ID_mRgnArea,      ID_mRgnLength,
                           ID_mRgnDirection, ID_mRgnCentroidX,
                           ID_mRgnDensity,   ID_mRgnMeanRed,
                           ID_mRgnNumHoles,  ID_mRgnRoundness,
                           ID_mLnLength,     ID_mLnAngle,
                           ID_mPtLocationX,  ID_mPtDensity,
                           ID_mRefDistance,  ID_mrPtBestFitCircleAsRegion};
    // Equal pictures collapse into one element, so fewer than fourteen means that two kinds look
    // the same. Only the pixels are compared: a difference in the palette alone does not count.
    std::set<Bytes> pictures;
    for (const LONG id : kKinds)
        pictures.insert(DrawIllustration(*FindMeasurement(id)).pixels);
    EXPECT_EQ(pictures.size(), std::size(kKinds));
}

} // namespace
} // namespace hx::region
