#include "tools/idlc/compiler/compiler.h"

#include "platform/typelib/file_format.h"
#include "tools/idlc/compiler/checks.h"
#include "tools/idlc/compiler/cpp_spelling.h"
#include "tools/idlc/compiler/interface_emitter.h"
#include "tools/idlc/compiler/parser.h"
#include "tools/idlc/compiler/resolver.h"
#include "tools/idlc/compiler/typelib_emitter.h"
#include "tools/idlc/compiler/types_emitter.h"

namespace hx::idl {

Output Compile(const std::vector<Input>& inputs)
{
    std::list<SourceFile> files;
    std::vector<const SourceFile*> generated;
    for (const Input& input : inputs) {
        SourceFile& file = files.emplace_back(SourceFile{input.path, input.stem});
        Parse(file, input.text);
        if (input.isGenerated)
            generated.push_back(&file);
    }
    Resolve(files);
    CheckFiles(files);

    Output output;
    for (const SourceFile* file : generated) {
        output.code[TypesHeaderOf(*file)] = EmitTypesHeader(*file);
        output.code[HeaderOf(*file)] = EmitHeader(*file);
        output.code[file->stem + ".cpp"] = EmitSource(*file);
        if (file->library && file->library->file == file) {
            const auto bytes = typelib::Serialize(BuildTypeLibrary(*file->library, files));
            output.typeLibraries[TypeLibraryFileName(*file->library)] = {bytes.begin(),
                                                                         bytes.end()};
        }
    }
    return output;
}

} // namespace hx::idl
