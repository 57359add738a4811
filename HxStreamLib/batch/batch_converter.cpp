/*
 * Converts files one after another: each is read, brought to the requested pixel type, and written
 * whole or frame by frame. These steps run inside `Attempt`, which turns an exception into log
 * entries and a false result, so that one bad file does not stop the rest. An `E_ABORT` result
 * sets the flag that ends both the frame loop and the batch.
 */
#include "HxStreamLib/batch/batch_converter.h"

#include "HxStreamLib/core/messages.h"
#include "common/progress/progress_meter.h"
#include "interfaces/HxStreamLib/files.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/image.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"

namespace hx::stream {

BatchConverter::BatchConverter(BatchStreams streams, ConversionOptions options,
                               HXU::CHxSupportErrorInfoImpl& errors)
    : streams_(std::move(streams)), options_(std::move(options)), errors_(errors)
{
}

bool BatchConverter::Run(std::span<const BatchFile> files)
{
    HXU::CHxProgressMeter meter(streams_.Engine().Progress());
    const LONG count = static_cast<LONG>(files.size());
    const HXU::ProgressLevel level(meter, u"Converting Files...", 0, count);
    // Cancelling through the meter alone leaves `allConverted_` true, since no file has failed by
    // that.
    for (LONG i = 0; i < count && !cancelled_ && !meter.StepProgress(i); ++i)
        ConvertFile(files[i]);
    return allConverted_;
}

void BatchConverter::ConvertFile(const BatchFile& file)
{
    // Opening a pipe would wait for a writer. The caller can tell better than "not a file" what is
    // wrong with a link that leads nowhere.
    if (!file.isFile) {
        ReportFailure(file.source, kInvalidBatchSource);
        return;
    }
    api::Image image;
    bool isMovie = false;
    std::u16string extension;
    const auto read = [&] {
        const api::Stream input = streams_.NewInput();
        input.Open(file.source, hxSTREAM_READ);
        input.SetShowProgressMeter(false);
        image = input.Read(hxicfTemporary);
        isMovie = input.IsMovie();
        input.Close();
        // The extension depends on the image's description, so it can only be chosen after
        // reading, and a failure there counts against the source.
        extension = CopyExtension(file.source, image.Description(), streams_.Format());
    };
    if (!Attempt(file.source, read))
        return;

    const std::u16string stem = options_.outputPath + file.stem;
    const std::u16string name = stem + extension;
    bool split = false;
    const auto prepare = [&] {
        image = ToRequestedType(image);
        // A movie is split on request, and also when the output stream is not a movie stream.
        // Other images are never split.
        split = isMovie && (options_.splitFrames || !streams_.NewOutput().IsMovie());
    };
    if (!Attempt(name, prepare))
        return;
    if (!split) {
        // From `prepare` onwards, failures are reported under the output name rather than the
        // source.
        Attempt(name, [&] { WriteFile(name, image); });
        return;
    }

    const LONG frames = image.FrameCount();
    for (LONG frame = 0; frame < frames && !cancelled_; ++frame) {
        // Each frame is its own attempt: a failed one is reported and the next still written,
        // unless it was cancelled. Reports carry the unsplit name, while frame 3 of 12 is written
        // to the stem followed by 03 and the format's extension.
        Attempt(name, [&] {
            WriteFile(stem + FrameSuffix(frame, frames) + streams_.Extension(),
                      image.FrameCopy(frame, hxicfTemporary));
        });
    }
}

api::Image BatchConverter::ToRequestedType(const api::Image& image) const
{
    if (options_.type == hxptNone)
        return image;
    // The format must support the requested type even if the image already has it and needs no
    // conversion.
    Require(streams_.NewOutput().SupportsImageType(options_.type), kNotSupported);
    return image.TypeCode() == options_.type ? image
                                             : image.ConvertedCopy(options_.type, hxicfTemporary);
}

void BatchConverter::WriteFile(const std::u16string& name, const api::Image& image) const
{
    // Asked only now, since an earlier file of this very batch may have taken the name.
    const std::filesystem::path path = ToPath(name);
    if (!options_.overwrite && FileExists(path))
        Throw(errors_.ReportHResult(kOutputExists, IHxFiles::kIdConvert));
    // Folders are created only after the overwrite check, so a refused file leaves none behind.
    CreateFolders(path.parent_path());

    const api::Stream output = streams_.NewOutput();
    output.SetShowProgressMeter(false);
    output.Open(name, hxSTREAM_WRITE);
    output.Write(image);
    output.Close();
}

bool BatchConverter::Attempt(const std::u16string& name, const std::function<void()>& step)
{
    const HRESULT result = ToHResult([&] {
        try {
            step();
        } catch (const Error& error) {
            // A format hands its failure back without telling the host, so the log says why, as
            // the libraries' own reports do: the description, then where it arose. A failure
            // without one has been reported already.
            if (!error.Detail().empty())
                streams_.Engine().ErrorLog().AddEntry(FromUtf8(error.Detail()) + u'\n' + name,
                                                      hxlsError, error.Code(), hxlaDeveloper);
            // Rethrowing lets `ToHResult` turn the error into the code that `ReportFailure`
            // compares with `E_ABORT`.
            throw;
        }
    });
    if (SUCCEEDED(result))
        return true;
    ReportFailure(name, result);
    return false;
}

void BatchConverter::ReportFailure(const std::u16string& name, HRESULT result)
{
    // This flag is only ever cleared, so one failure decides the result of the whole run. A
    // cancelled file counts as failed too.
    allConverted_ = false;
    cancelled_ = result == E_ABORT;
    streams_.Engine().ErrorLog().AddEntry(u"File " + name + u" could not be converted", hxlsError,
                                          IHxFiles::kIdConvert, hxlaUser);
}

} // namespace hx::stream
