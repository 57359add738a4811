/*
 * Follows a stream through its life: the defaults of a new one, what opening fills in, and what
 * survives a failed open, a second file, Reset(), Clone() or Duplicate(). The tests drive it
 * through `stream`, while `format` lets them change the layout or hook into opening, which takes
 * effect at the next Open(). Calls made before an Open() matter as much as those after it, since
 * the caller's settings are kept and the file's own values are not.
 */
#include "interfaces/HxStreamLib/stream_attributes.h"
#include "interfaces/host/settings.h"
#include "platform/storage/compound_storage.h"
#include "tests/HxStreamLib/core/formula_stream.h"

namespace hx::test {
namespace {

using namespace hx::stream;

using LifeCycle = FormulaTest;

TEST_F(LifeCycle, ANewStreamHasItsDefaults)
{
    EXPECT_EQ(stream.Width(), -1);
    EXPECT_EQ(stream.EndFrame(), -1);
    EXPECT_EQ(stream.Compression(), hxscDefault);
    EXPECT_EQ(stream.RangeMax(), 255);
    EXPECT_EQ(stream.LineSize(), 0);
    EXPECT_TRUE(stream.IsMemoryFile() && stream.ShowProgressMeter() && stream.BestFitMode());
    EXPECT_REPORTED(kNotOpen, stream.StorageSize());
    EXPECT_REPORTED(kNotOpen, stream.Read());
    EXPECT_REPORTED(kNotSupported, stream.TagValue(270));
    EXPECT_REPORTED(E_INVALIDARG, Check(stream->get_Width(nullptr)));

    // A stream made after the setting was changed starts with best fit off, though the one above
    // was made with it on.
    engine.Settings(u"Application", u"FileOpen").SetValue(u"BestFitMode", false);
    EXPECT_FALSE(Make<FormulaStream>()->State().settings.bestFitMode);
}

TEST_F(LifeCycle, OpenDescribesTheFile)
{
    // The origin set before opening already counts: 40 - 10 leaves 30 pixels of 2 bytes, hence the
    // LineSize of 60. The 255 channels give way to the 1 that the file has.
    stream.SetOriginX(10);
    stream.SetChannels(255);
    stream.SetDestination(u"copy");
    Open();
    // With the name gone from the folder, the answers below cannot come from looking the path up
    // again.
    remove(file);
    EXPECT_EQ(stream.Destination().As<std::u16string>(), u"copy");
    EXPECT_TRUE(stream.IsOpen() && stream.IsMovie());
    EXPECT_EQ(stream.FileName(), u"cells.raw");
    EXPECT_EQ(stream.Format(), u"raw");
    EXPECT_EQ(stream.Channels(), 1);
    EXPECT_EQ(stream.LineSize(), 60);
    EXPECT_EQ(stream.RangeMax(), 65535);
    EXPECT_EQ(stream.StorageSize(), 6);
    EXPECT_EQ(stream.Get(u"TotalFrames").As<int>(), 10);
}

TEST_F(LifeCycle, AFailedOpenSaysWhichSideIsAtFault)
{
    // The number 5 names no file in either case; the access mode alone decides whether source or
    // destination is blamed.
    EXPECT_REPORTED(kInvalidSource, stream.Open(5, hxSTREAM_READ_PROPERTIES));
    EXPECT_REPORTED(kInvalidDestination, stream.Open(5, hxSTREAM_WRITE));
    EXPECT_REPORTED(E_INVALIDARG, stream.Open(u""));
    EXPECT_REPORTED(E_POINTER, stream.Open(engine));
    EXPECT_REPORTED(kInvalidSource, stream.Open(PathText(folder / "missing")));
    EXPECT_REPORTED(kInvalidDestination,
                    stream.Open(PathText(folder / "no/folder"), hxSTREAM_WRITE));

    // An error thrown by the format while opening reaches the caller with its own code, and the
    // file must not stay open after it.
    format->onOpen = [] { Throw(kNotSupported); };
    EXPECT_REPORTED(kNotSupported, Open());
    format->onOpen = [] { throw SpecificError(STG_E_READFAULT); };
    EXPECT_REPORTED(STG_E_READFAULT, Open());
    EXPECT_FALSE(stream.IsOpen() || format->fileIsOpen);
}

TEST_F(LifeCycle, NothingOfOneFilePassesToTheNextButWhatTheCallerSet)
{
    format->layout.frames = 1;
    format->onOpen = [&] {
        format->Metadata().title = u"first";
        format->Calibrations().GetIntensityCalibration();
    };
    Open();
    stream.SetHeight(5);
    EXPECT_TRUE(stream.Read().IntensityCalibration());

    // The second file brings neither title nor calibration, so any that the image shows would be
    // left over from the first. The height of 5 was set by the caller and stays, while the width
    // follows the file from 40 to 30.
    format->onOpen = [] {};
    format->layout.width = 30;
    format->layout.frames = 3;
    WriteWholeFile(file, Bytes(99));
    Open();
    const api::Image image = stream.Read();
    EXPECT_TRUE(SameImage(image, Expected(30, 5, {0, 1, 2})));
    EXPECT_EQ(image.Title(), u"");
    EXPECT_FALSE(image.IntensityCalibration());
    EXPECT_EQ(stream.StorageSize(), 99);
}

TEST_F(LifeCycle, ResetReopensTheSameFileAtItsFullSize)
{
    Open();
    // Reset() must go back to the file that was opened, not to this name. It drops the width of 5
    // but keeps the start frame, so only frame 9 of the ten is read.
    stream.SetFullPathName(u"name in a storage");
    stream.SetWidth(5);
    stream.SetStartFrame(9);
    stream.Reset();
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.CurrentFrame(), 9);
    EXPECT_TRUE(SameImage(stream.Read(), Expected(40, 20, {9})));
}

TEST_F(LifeCycle, CloneCopiesSettingsButNeitherFileNorSize)
{
    Open();
    stream.SetWidth(5);
    stream.SetOriginY(3);
    stream.SetEndFrame(4);
    stream.SetCompression(hxscRLE);
    api::Stream copy = static_cast<IHxStream*>(Make<FormulaStream>().Get());
    stream.Clone(copy);
    EXPECT_EQ(std::tuple(copy.OriginY(), copy.EndFrame(), copy.Compression(), copy.BitDepth()),
              std::tuple(3, 4, hxscRLE, 16));
    // The width of 5 stays behind and the copy has the -1 of a new stream, although the bit depth
    // did come along.
    EXPECT_EQ(copy.Width(), -1);
    EXPECT_TRUE(copy.FullPathName().empty());

    api::Stream none;
    EXPECT_ERROR(E_INVALIDARG, stream.Clone(none));
}

TEST_F(LifeCycle, DuplicateCopiesTheFileToAPathOrIntoAStorage)
{
    const Storage storage = Storage::InMemory();
    EXPECT_REPORTED(kNotOpen, stream.Duplicate(PathText(folder / "copy")));
    Open();
    stream.Duplicate(PathText(folder / "copy"));
    // In a storage the copy is named after the file without its extension, so cells.raw becomes
    // "cells".
    stream.Duplicate(storage.Get());
    EXPECT_EQ(AsText(ReadWholeFile(folder / "copy")), "pixels");
    EXPECT_EQ(AsText(storage.ReadStream(u"cells")), "pixels");

    EXPECT_ERROR(E_INVALIDARG, stream.Duplicate(PathText(file)));
    EXPECT_ERROR(E_INVALIDARG, stream.Duplicate(5));
    // Without its source the copy fails, and the earlier one in the storage must still be whole
    // afterwards.
    remove(file);
    EXPECT_ERROR(E_INVALIDARG, stream.Duplicate(storage.Get()));
    EXPECT_EQ(AsText(storage.ReadStream(u"cells")), "pixels");
}

TEST_F(LifeCycle, AloneItNamesCompressionsButHasNoFormatLists)
{
    EXPECT_EQ(stream.GetCompressionName(hxscLZWDiff), u"LZW and Differencing");
    EXPECT_EQ(stream.GetCompressionName(hxscJP2Lossless), u"Unknown");
    EXPECT_EQ(stream.GetCompressionName(hxscUnknown), u"Unknown");

    Variant extensions, descriptions;
    EXPECT_ERROR(E_NOTIMPL, stream.GetAllFileFormats(hxSTREAM_READ, extensions, descriptions));
    EXPECT_ERROR(E_NOTIMPL, stream.Attributes());
}

} // namespace
} // namespace hx::test
