// The metadata module built beside this program (HALCYRA_METADATA_MODULE, its path), as bytes in
// its read-only data. Neither the compiler nor ccache sees the included file, so the build
// rebuilds this object whenever the module changes, and ccache does not cache what holds .incbin.
#define HC_STRINGIFY(x) #x
#define HC_PATH(x) HC_STRINGIFY(x)

asm(".section .rodata.halcyra_metadata_module,\"a\"\n"
    ".balign 16\n"
    ".globl halcyra_metadata_module\n"
    ".hidden halcyra_metadata_module\n"
    "halcyra_metadata_module:\n"
    ".incbin \"" HC_PATH(HALCYRA_METADATA_MODULE) "\"\n"
    ".globl halcyra_metadata_module_end\n"
    ".hidden halcyra_metadata_module_end\n"
    "halcyra_metadata_module_end:\n"
    ".previous\n");
