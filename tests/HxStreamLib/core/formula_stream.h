#pragma once

// A format for the tests of the stream itself. Its pixels are a formula of their place, so its file
// need only exist.

#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/core/write_source.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "tests/support/streams.h"

namespace hx::test {

/// Different for every sample of a small file.
inline double Formula(const SamplePlace& place)
{
    return (place.x + 50 * place.y + 1000 * place.channel + 5000 * place.frame) % 65536;
}

class FormulaStream final : public stream::CHxStreamCommon<IHxStream> {
public:
    explicit FormulaStream(const stream::FormatTraits& traits = {}) : CHxStreamCommon(traits) {}

    using StreamFormat::Calibrations;
    using StreamFormat::Metadata;
    using StreamFormat::ReadSemMetadata;

    stream::FileLayout layout{.width = 40,
                              .height = 20,
                              .frames = 10,
                              .dataType = stream::DataType::UnsignedShort,
                              .colorModel = hxcmMinIsBlack};
    /// What else the header does, and what a writer does once it has taken the pixels.
    std::function<void()> onOpen = [] {};
    std::function<void()> onWrite = [] {};
    /// The file ends before this row.
    LONG rowsInFile = std::numeric_limits<LONG>::max();

    bool fileIsOpen = false;
    int linesRead = 0;
    std::vector<LONG> framesWritten;
    Bytes bytesWritten;

private:
    void OpenFile(hxfmFileMode mode) override
    {
        fileIsOpen = true;
        if (mode == hxSTREAM_WRITE)
            return WriteWholeFile(Path(), {});
        Require(FileExists(Path()), STG_E_FILENOTFOUND);
        DescribeFile(layout);
        onOpen();
    }

    void CloseFile() noexcept override { fileIsOpen = false; }

    bool ReadLine(LONG row, MutableByteSpan line) override
    {
        ++linesRead;
        VisitSampleType(layout.dataType, [&]<class Sample>(Sample) {
            for (int i = 0; i < layout.LineSamples(); ++i) {
                const SamplePlace place{i / layout.channels, row, i % layout.channels,
                                        CurrentFrame()};
                Store(&line[i * sizeof(Sample)], static_cast<Sample>(int(Formula(place))));
            }
        });
        return row < rowsInFile;
    }

    void ReadFrameProperties(const stream::FrameTransfer& frame) override
    {
        frame.image.SetDate(frame.imageFrame, kFirstFrameTime + frame.streamFrame);
    }

    void WriteFrameData(stream::WriteSource& source) override
    {
        for (LONG position = 0; position < source.Layout().frames; ++position) {
            framesWritten.push_back(source.SelectFrame(position));
            for (LONG y = 0; y < source.Layout().height; ++y)
                std::ranges::copy(source.PackedRow(y), std::back_inserter(bytesWritten));
        }
        WriteWholeFile(Path(), bytesWritten);
        onWrite();
    }

public:
    static constexpr DATE kFirstFrameTime = 40000;
};

struct FormulaTest : HostTest {
    explicit FormulaTest(const stream::FormatTraits& traits = {})
        : format(Make<FormulaStream>(traits)), stream(static_cast<IHxStream*>(format.Get()))
    {
        WriteWholeFile(file, AsBytes(std::string_view("pixels")));
    }

    void Open(hxfmFileMode mode = hxSTREAM_READ) const { stream.Open(PathText(file), mode); }

    /// The image that holds these frames of the file, from the given corner on.
    static api::Image Expected(int width, int height, std::vector<int> frames, int left = 0,
                               int top = 0)
    {
        return PaintImage(hxptGray16, width, height, frames.size(), [&](const SamplePlace& p) {
            const bool inFile = p.x + left < 40 && p.y + top < 20 && frames[p.frame] >= 0;
            return inFile ? Formula({p.x + left, p.y + top, 0, frames[p.frame]}) : 0;
        });
    }

    const ScratchFolder folder;
    const std::filesystem::path file = folder / "cells.raw";
    const ComPtr<FormulaStream> format;
    const api::Stream stream;
};

} // namespace hx::test
