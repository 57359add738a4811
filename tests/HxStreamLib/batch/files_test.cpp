/*
 * Converts files in batches, stores single images and computes file signatures in a temporary
 * folder, then checks the files written, the codes returned and the error log. Sources go under
 * "in", results under "new/out", and the output stream of each converter serves as the template
 * for format and compression. A batch goes on past a file that fails, so tests look at three
 * things together: the return code, the names in the output folder and the reports. Some settings
 * pass from one object to the next, and one test relies on that.
 */
#include "interfaces/HxStreamLib/files.h"

#include "interfaces/HxStreamLib/png.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/settings.h"
#include "platform/automation/late_binding.h"
#include "platform/com/object.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/storage/persist.h"
#include "platform/text/encoding.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

namespace hx::test {
namespace {

using std::filesystem::path;
using testing::ElementsAre;

// A positive HRESULT counts as success, so a batch with failures does not look like a failed call
// and must be told apart from S_OK by its value.
constexpr HRESULT kSomeFailed = 127;

struct FilesTest : StreamTest {
    FilesTest() : StreamTest(u"HxStreamLib.HxStream") {}

    static api::Files NewFiles() { return api::Files::Create(u"HxStreamLib.HxFiles"); }

    // Neither the overwrite flag nor recursion is set here; tests that need them add them.
    api::Files Converter(std::u16string_view format) const
    {
        const api::Files files = NewFiles();
        files.SetOutputPath(PathText(out));
        files.OutputStream().SetFormat(format);
        return files;
    }

    api::Image AddSource(const path& name, int frames = 1, hxPixelTypeCode type = hxptGray8) const
    {
        CreateFolders((folder / "in" / name).parent_path());
        const api::Image image = NoiseImage(type, 6, 4, frames);
        Write("in" / name, image);
        return image;
    }

    // The raw interface is used because the tests need the HRESULT itself, which tells S_OK from
    // kSomeFailed.
    HRESULT Convert(const api::Files& files, const path& source) const
    {
        return files.Raw()->Convert(Bstr(PathText(folder / "in" / source)).Get());
    }

    // The names are relative to the output folder and sorted by the set, so tests can list them in
    // order. The iterator throws if the folder does not exist, so something must have been written
    // first.
    std::set<std::string> Outputs() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
            if (entry.is_regular_file())
                names.insert(entry.path().lexically_relative(out));
        }
        return names;
    }

    /// What the user is told about files.
    std::vector<std::u16string> Reports() const
    {
        std::vector<std::u16string> texts;
        const api::ErrorLog log = engine.ErrorLog();
        for (LONG i = 0; i < log.Count(); ++i) {
            // The log also holds entries with the reasons for failures; the code keeps just the
            // reports of the converter. The log is not emptied here, so reports of earlier
            // conversions in a test are included.
            if (log.Code(i) == IHxFiles::kIdConvert)
                texts.push_back(log.Text(i));
        }
        return texts;
    }

    static std::u16string ReportOf(const path& file)
    {
        return u"File " + PathText(file) + u" could not be converted";
    }

    // Two levels that the fixture does not create, so a conversion has to make the missing folders
    // itself.
    const path out = folder / "new" / "out";
};

TEST_F(FilesTest, ConvertsATreeAndPassesOverACorruptFile)
{
    const api::Image image = AddSource("a.b.tif");
    AddSource("other.bmp");
    // Folder names with dots must survive: just the last extension of the file name changes, so
    // "a.b.tif" becomes "a.b.png" and "empty.tif" stays a folder. "Y.TIF" shows that the pattern
    // ignores case.
    AddSource("v1.0/empty.tif/deep/Y.TIF");
    // The length is given because the literal contains a zero byte, at which a plain conversion
    // would stop. The file begins like a TIFF and ends after four bytes.
    const path corrupt = MakeFile("in/v1.0/broken.tif", AsBytes(std::string_view("II*\0", 4)));
    const api::Files files = Converter(u"png");

    EXPECT_EQ(Convert(files, "*.tif"), S_OK);
    EXPECT_THAT(Outputs(), ElementsAre("a.b.png"));
    EXPECT_TRUE(SameImage(Read(out / "a.b.png"), image));

    files.SetRecursive(true);
    // The first pass has already written "a.b.png". Without this flag that file would count as a
    // second failure beside the corrupt one.
    files.SetFlags(hxffOverwrite);
    EXPECT_EQ(Convert(files, "*.tif"), kSomeFailed);
    EXPECT_THAT(Outputs(), ElementsAre("a.b.png", "v1.0/empty.tif/deep/Y.png"));
    EXPECT_THAT(Reports(), ElementsAre(ReportOf(corrupt)));
    // A pattern that matches nothing is no failure.
    EXPECT_EQ(Convert(files, "absent/*.*"), S_OK);
}

TEST_F(FilesTest, CountsEntriesThatAreNoFilesAsNotConverted)
{
    AddSource("a.tif");
    AddSource("deep/b.tif");
    const path pipe = folder / "in/pipe.tif";
    // Opening a pipe for reading normally waits for a writer, so a converter that simply opened
    // each match would hang here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const path nowhere = folder / "in/nowhere.tif";
    std::filesystem::create_symlink(folder / "absent.tif", nowhere);
    // A link to a folder counts as a folder: it matches the pattern, yet without recursion it is
    // neither converted nor reported. The link to a missing file and the pipe are both reported.
    std::filesystem::create_directory_symlink(folder / "in/deep", folder / "in/link.tif");
    const api::Files files = Converter(u"png");

    EXPECT_EQ(Convert(files, "*.tif"), kSomeFailed);
    EXPECT_THAT(Outputs(), ElementsAre("a.png"));
    EXPECT_THAT(Reports(), ElementsAre(ReportOf(nowhere), ReportOf(pipe)));
}

TEST_F(FilesTest, SplitsASequenceWhereTheFormatOrTheCallerAsks)
{
    const api::Image image = AddSource("x.tif", 25);
    EXPECT_EQ(Convert(Converter(u"png"), "x.tif"), S_OK);
    // A PNG file holds one frame, so 25 files appear. The numbers are padded to the width of the
    // last one, 24, hence "x00"; with five frames one digit is enough, as in "y4" below.
    EXPECT_EQ(Outputs().size(), 25u);
    EXPECT_TRUE(SameImage(Read(out / "x00.png"), image.FrameCopy(0, 0)));
    EXPECT_TRUE(SameImage(Read(out / "x24.png"), image.FrameCopy(24, 0)));

    const api::Image five = AddSource("y.tif", 5);
    EXPECT_EQ(Convert(Converter(u"avi"), "y.tif"), S_OK);
    EXPECT_TRUE(SameImage(Read(out / "y.avi"), five));
    const api::Files files = Converter(u"tif");
    files.OutputStream().SetCompression(hxscZIP);
    EXPECT_EQ(Convert(files, "y.tif"), S_OK);
    EXPECT_TRUE(SameImage(Read(out / "y.tif"), five));
    // The whole sequence is already there as "y.tif", but the single frames get names of their
    // own, so nothing is overwritten. Each of them keeps the compression of the template.
    files.SetSaveFramesIndividually(true);
    EXPECT_EQ(Convert(files, "y.tif"), S_OK);
    EXPECT_EQ(Open(out / "y4.tif").Compression(), hxscZIP);
}

TEST_F(FilesTest, NeverOverwritesUnlessAsked)
{
    const api::Image first = AddSource("a.bmp");
    AddSource("a.tif", 1, hxptRGB8);
    AddSource("s.tif", 2);
    const api::Image kept = NoiseImage(hxptGray8, 2, 2);
    CreateFolders(out);
    // Blocks the second frame of "s.tif" in advance. The first frame is still written before the
    // conversion fails.
    Write(out / "s1.png", kept);

    EXPECT_EQ(Convert(Converter(u"png"), "*.*"), kSomeFailed);
    EXPECT_THAT(Outputs(), ElementsAre("a.png", "s0.png", "s1.png"));
    EXPECT_TRUE(SameImage(Read(out / "a.png"), first));
    EXPECT_TRUE(SameImage(Read(out / "s1.png"), kept));
    // Both "a.bmp" and "a.tif" lead to "a.png", and the first one keeps it. A refusal to overwrite
    // names the target, not the source, and for a sequence the name without a frame number.
    EXPECT_THAT(Reports(), ElementsAre(ReportOf(out / "a.png"), ReportOf(out / "s.png")));
}

TEST_F(FilesTest, TellsWhyAFileCouldNotBeConverted)
{
    // Two ways to fail: 16-bit grey cannot be written as a bitmap, and a file of two bytes cannot
    // be read as one. The first reason ends with the path of the output, the second with that of
    // the source.
    AddSource("deep.tif", 1, hxptGray16);
    MakeFile("in/cut.bmp", AsBytes(std::string_view("BM")));
    EXPECT_EQ(Convert(Converter(u"bmp"), "*.*"), kSomeFailed);

    // Before each report, the library's reason in a line of its own, and where it arose.
    const api::ErrorLog log = engine.ErrorLog();
    std::vector<std::string> reasons;
    // Starts at 1 because each report is matched with the entry before it, which is meant for
    // developers.
    for (LONG i = 1; i < log.Count(); ++i) {
        if (log.Code(i) == IHxFiles::kIdConvert && log.Audience(i - 1) == hxlaDeveloper)
            reasons.push_back(ToUtf8(log.Text(i - 1)));
    }
    const std::string written = (out / "deep.bmp").string();
    EXPECT_THAT(reasons, testing::UnorderedElementsAre(
                             testing::AllOf(testing::HasSubstr("\nA bitmap takes RGB"),
                                            testing::EndsWith("\n" + written)),
                             testing::EndsWith("too early.\n" + (folder / "in/cut.bmp").string())));

    // The converter's own refusal of a file that is there already is told once, by itself.
    AddSource("kept.tif");
    const api::Files files = Converter(u"bmp");
    EXPECT_EQ(Convert(files, "kept.tif"), S_OK);
    EXPECT_EQ(Convert(files, "kept.tif"), kSomeFailed);
    const LONG last = log.Count() - 1;
    EXPECT_EQ(log.Code(last), IHxFiles::kIdConvert);
    EXPECT_EQ(log.Audience(last - 1), hxlaDeveloper);
    EXPECT_THAT(ToUtf8(log.Text(last - 1)), testing::Not(testing::StartsWith("\n")));
}

TEST_F(FilesTest, ConvertsTheTypeOnlyWhenOneWasChosen)
{
    AddSource("a.tif", 1, hxptGray16);
    const api::Files files = Converter(u"png");
    // The test writes "a.png" twice, and the second time must replace the first.
    files.SetFlags(hxffOverwrite);
    EXPECT_EQ(files.OutputImageType().vt, VT_INT);
    Convert(files, "a.tif");
    EXPECT_EQ(Read(out / "a.png").TypeCode(), hxptGray16);

    files.SetOutputImageType(hxptRGB8);
    Convert(files, "a.tif");
    EXPECT_EQ(Read(out / "a.png").TypeCode(), hxptRGB8);

    // What is allowed depends on the output format at the time of the call: 0 is refused while the
    // format is PNG and accepted once it is TIFF, so the format has to change first. After that, 0
    // means that the type is left as it is.
    EXPECT_ERROR(E_INVALIDARG, files.SetOutputImageType(hxptGray16));
    EXPECT_ERROR(E_INVALIDARG, files.SetOutputImageType(0));
    files.OutputStream().SetFormat(u"tif");
    files.SetOutputImageType(0);
    Convert(files, "a.tif");
    EXPECT_EQ(Read(out / "a.tif").TypeCode(), hxptGray16);
}

TEST_F(FilesTest, ACancelEndsTheBatchWithoutAnError)
{
    for (const char* name : {"a.tif", "b.tif", "c.tif", "d.tif"})
        AddSource(name);
    // Half the work is two files of four, so the batch stops after "b.png". What was finished
    // stays, and the call still returns S_OK.
    const ProgressRecorder progress([](const auto& report) { return report.fraction >= 0.5; });
    EXPECT_EQ(Convert(Converter(u"png"), "*"), S_OK);
    EXPECT_THAT(Outputs(), ElementsAre("a.png", "b.png"));
}

TEST_F(FilesTest, ANewObjectStartsWithTheSavedSettings)
{
    AddSource("a.bmp");
    EXPECT_REPORTED(stream::kNoOutputPath, NewFiles().Convert(u"a.bmp"));
    // The temporary object is released at the end of this statement, so the next one can know the
    // path just from what was saved. The format was not set, and the result is a TIFF.
    NewFiles().SetOutputPath(PathText(out));
    EXPECT_EQ(Convert(NewFiles(), "a.bmp"), S_OK);
    EXPECT_THAT(Outputs(), ElementsAre("a.tif"));

    const api::Files files = Converter(u"bmp");
    files.OutputStream().SetCompression(hxscRLE);
    files.SetFlags(hxffFileFlags(3));
    files.SetRecursive(true);
    files.SetOutputPrefix(u"p");
    files.SetOutputNumbers(u"07");
    files.SetOutputImageType(hxptGray8);
    // The pattern matches no source, so the run adds no output file.
    Convert(files, "*.none");

    const api::Files next = NewFiles();
    // The path comes back with a slash at its end. Of the flags 3 just hxffOverwrite returns, and
    // the prefix is not carried over, while the number is.
    EXPECT_EQ(next.OutputPath(), PathText(out) + u"/");
    EXPECT_EQ(next.OutputStream().Format(), u"bmp");
    EXPECT_EQ(next.OutputStream().Compression(), hxscRLE);
    EXPECT_EQ(next.Flags(), hxffOverwrite);
    EXPECT_TRUE(next.Recursive());
    EXPECT_EQ(next.OutputPrefix(), u"");
    EXPECT_EQ(next.OutputNumbers(), u"07");
    const api::Settings saved = engine.Settings(u"Application", u"BatchConvert");
    // The value is looked up by this exact spelling, which has to agree with the stored name
    // letter for letter.
    EXPECT_TRUE(SameValue(saved.GetValue(u"OuputImageType", 0), Variant(hxptGray8)));
}

TEST_F(FilesTest, StoresUnderRunningOrGivenNames)
{
    const api::Image image = NoiseImage(hxptGray8, 5, 3);
    const api::Files files = Converter(u"png");
    // With neither a name nor a prefix there is nothing to build a file name from.
    EXPECT_REPORTED(stream::kInvalidDestination, files.Store(image));
    EXPECT_REPORTED(stream::kInvalidBatchSource, files.Store(nullptr, u"x.png"));
    EXPECT_REPORTED(stream::kInvalidSource, files.Store(NewImage(hxptGrayFloat, 2, 2), u"f.png"));

    // A bare name goes into the output folder, while a full path is used as it stands.
    EXPECT_EQ(files.Store(image, u"cell0010.png"), PathText(out / "cell0010.png"));
    EXPECT_EQ(files.Store(image, PathText(folder / "x.png")), PathText(folder / "x.png"));
    files.SetOutputPrefix(u"cell");
    // The digits given also set the width. The first image takes 0009; 0010 is already there from
    // the call above, so the second takes 0011 and the next number is 0012.
    files.SetOutputNumbers(u"0009");
    EXPECT_EQ(files.Store(image), PathText(out / "cell0009.png"));
    EXPECT_EQ(files.Store(image), PathText(out / "cell0011.png"));
    EXPECT_EQ(files.OutputNumbers(), u"0012");
    EXPECT_TRUE(SameImage(Read(out / "cell0011.png"), image));
}

TEST_F(FilesTest, WritesWithTheOptionsOfTheTemplate)
{
    const api::Image image =
        PaintImage(hxptGray8, 256, 256, 1, [](const auto& at) { return at.x * at.y % 97; });
    const auto sizeAt = [&](LONG level) {
        const api::Files files = Converter(u"png");
        // The level belongs to the PNG part of the template stream, so this shows that options of
        // one format reach the file too.
        files.OutputStream().SubClass().As<api::PngStream>().SetCompressionLevel(level);
        return std::filesystem::file_size(ToPath(files.Store(image, u"a.png")));
    };
    // Both calls write the same "a.png", so the first size must be read before the second call
    // replaces the file.
    const auto fastest = sizeAt(1);
    EXPECT_LT(sizeAt(9), fastest);
}

// Takes what is written and keeps the last value under each name. Reading is not supported, as
// SaveSettings just writes.
struct PropertyBag : Implements<IPropertyBag> {
    HRESULT Read(LPCOLESTR, VARIANT*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT Write(LPCOLESTR name, VARIANT* value) override
    {
        values[name] = *value;
        return S_OK;
    }

    std::map<std::u16string, Variant> values;
};

TEST_F(FilesTest, SavesTheAttributesOfAStreamIntoABag)
{
    const api::Files files = Converter(u"png");
    files.OutputStream().SubClass().As<api::PngStream>().SetCompressionLevel(7);
    const auto bag = Make<PropertyBag>();
    // Without a second argument the attributes come from the template stream; with one, they come
    // from the stream passed in, here that of an image 6 pixels wide.
    files.SaveSettings(bag.Get());
    EXPECT_EQ(bag->values[u"CompressionLevel"].As<LONG>(), 7);

    AddSource("a.bmp");
    files.SaveSettings(bag.Get(), Open(folder / "in/a.bmp"));
    EXPECT_EQ(bag->values[u"Width"].As<LONG>(), 6);
    // The object passed is a converter and no property bag, so it is refused.
    EXPECT_ERROR(E_INVALIDARG, files.SaveSettings(files.Raw()));
}

TEST_F(FilesTest, SignsFilesByTheirContent)
{
    const api::Files files = NewFiles();
    // Each call rewrites the same file, so just the content can make the signatures differ.
    const auto signatureOf = [&](const std::string& content) {
        return files.FileSignature(PathText(MakeFile("file", AsBytes(content))));
    };
    EXPECT_EQ(signatureOf(""), u"D41D-8CD9-8F00-B204-E980-0998-ECF8-427E");
    EXPECT_EQ(signatureOf("abc"), u"9001-5098-3CD2-4FB0-D696-3F7D-28E1-7F72");
    EXPECT_EQ(signatureOf(std::string(1'000'000, 'a')), u"7707-D6AE-4E02-7C70-EEA2-A935-C229-6F21");
    // A number is taken as the name of a file, which cannot be opened; an object that is no stream
    // is refused as an argument.
    EXPECT_REPORTED(stream::kCannotOpenFile, files.FileSignature(5));
    EXPECT_ERROR(E_INVALIDARG, files.FileSignature(files));

    AddSource("a.tif");
    EXPECT_EQ(files.FileSignature(Open(folder / "in/a.tif")),
              files.FileSignature(PathText(folder / "in/a.tif")));
    // The file still holds the million bytes written last, enough blocks for progress to pass one
    // half. Each progress that was started must also be stopped, even after a cancel.
    const ProgressRecorder cancel([](const auto& report) { return report.fraction > 0.5; });
    EXPECT_REPORTED(hxheCancelled, files.FileSignature(PathText(folder / "file")));
    EXPECT_EQ(cancel.Count(hxpeStopped), cancel.Count(hxpeStarted));
}

TEST_F(FilesTest, ASignatureStepsOnceForEachBlock)
{
    const api::Files files = NewFiles();
    // A file is read in blocks of 4096 bytes and a part block counts as one: 4097 bytes make 2
    // steps, and 3 * 4096 + 5 make 4.
    for (const auto& [size, steps] : {std::pair{4096, 1}, {4097, 2}, {3 * 4096 + 5, 4}}) {
        SCOPED_TRACE(size);
        const path file = MakeFile("file", Bytes(size, 'a'));
        const ProgressRecorder progress;
        files.FileSignature(PathText(file));
        EXPECT_EQ(progress.Count(hxpeStepped), steps);
        EXPECT_TRUE(std::ranges::all_of(progress.Reports(), [](const auto& report) {
            return report.event != hxpeStepped || report.title == u"Computing File Signature...";
        }));
        EXPECT_EQ(progress.Count(hxpeStopped), 1);
    }
}

TEST_F(FilesTest, TheEngineHasTwoOfItsOwn)
{
    // The property is fetched once here and again below. The prefix set through the first handle
    // shows in the second, so the engine hands out the same object, while "ScreenCaptures" is a
    // separate one.
    const auto imageFiles = api::Files::Query(GetProperty(engine.Raw(), u"ImageFiles"));
    imageFiles.SetOutputPrefix(u"image");
    EXPECT_EQ(MemberOf<api::Files>(engine.Raw(), u"ImageFiles").OutputPrefix(), u"image");
    EXPECT_EQ(MemberOf<api::Files>(engine.Raw(), u"ScreenCaptures").OutputPrefix(), u"");

    imageFiles.SetOutputPath(PathText(out));
    // A prefix alone is enough for a name: with no number set, counting starts at 0.
    EXPECT_EQ(imageFiles.Store(NewImage(hxptGray8, 2, 2)), PathText(out / "image0.tif"));
}

} // namespace
} // namespace hx::test
