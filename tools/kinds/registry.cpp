// The resource kinds the project tools understand beyond raw records. One line per kind; see
// "ADDING A RESOURCE KIND" in tools/project.h.
#include "project_internal.h"

namespace brindle::tools {

void Kinds_RegisterScripts();
void Kinds_RegisterLogic();
void Kinds_RegisterImages();
void Kinds_RegisterPaths();
void Kinds_RegisterSounds();
void Kinds_RegisterFonts();

void Kinds_RegisterAll() {
    Kinds_RegisterScripts();
    Kinds_RegisterLogic();
    Kinds_RegisterImages();
    Kinds_RegisterPaths();
    Kinds_RegisterSounds();
    Kinds_RegisterFonts();
}

}  // namespace brindle::tools
