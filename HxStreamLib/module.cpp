/*
 * Builds the one module object of the library, with its classes, its strings and its message
 * facility. Each class is described by a function defined beside its code; it must be declared
 * here and also called in the list below, since a declaration alone registers nothing. The calls
 * fix the order of the entries.
 */
#include "common/module/module.h"

#include "HxStreamLib/core/texts.h"

namespace hx::stream {

// Each class defines its entry in its own folder.
HXU::ClassEntry DispatcherClass();
HXU::ClassEntry StreamAttributesClass();
HXU::ClassEntry FilesClass();
HXU::ClassEntry PngClass();
HXU::ClassEntry FlatFileClass();
HXU::ClassEntry Jpeg2000Class();
HXU::ClassEntry PictClass();
HXU::ClassEntry TargaClass();
HXU::ClassEntry BmpClass();
HXU::ClassEntry JpegClass();
HXU::ClassEntry TiffClass();
HXU::ClassEntry DicomClass();
HXU::ClassEntry FitsClass();
HXU::ClassEntry PicClass();
HXU::ClassEntry DebluraClass();
HXU::ClassEntry LeiClass();
HXU::ClassEntry DeltaVisionClass();
HXU::ClassEntry TimClass();
HXU::ClassEntry IcsClass();
HXU::ClassEntry ZviClass();
HXU::ClassEntry WorkspaceClass();
HXU::ClassEntry AviClass();

} // namespace hx::stream

HXU::CHxModule& HXU::ThisModule()
{
    using namespace hx::stream;
    // Built by the first call, once even if several threads arrive together. Later calls return
    // the same object and do not run the class functions again, so the list cannot change after
    // that.
    static CHxModule module({
        .classes =
            {
                DispatcherClass(),
                StreamAttributesClass(),
                FilesClass(),
                PngClass(),
                FlatFileClass(),
                Jpeg2000Class(),
                PictClass(),
                TargaClass(),
                BmpClass(),
                JpegClass(),
                TiffClass(),
                DicomClass(),
                FitsClass(),
                PicClass(),
                DebluraClass(),
                LeiClass(),
                WorkspaceClass(),
                AviClass(),
                // These give only properties.
                DeltaVisionClass(),
                TimClass(),
                IcsClass(),
                ZviClass(),
            },
        .strings = {StringTable()},
        .messageFacility = HXU::Facility::Files,
    });
    return module;
}
