/*
 * Loads the module of kernels on the first call and hands out the same kernels object on every
 * call.
 */
#include "host/operators/image_kernels.h"

#include "platform/base/library_folder.h"
#include "platform/com/shared_library.h"

namespace hx::host {

const ImageKernels& LoadImageKernels()
{
    static const SharedLibrary module(LibraryFolder() / "libhx_image_kernels.so");
    // Initialized after `module`, which stays loaded as a static, so the pointer remains valid
    // between calls.
    static const ImageKernels* kernels =
        module.Function<decltype(HxImageKernels)>("HxImageKernels")();
    return *kernels;
}

} // namespace hx::host
