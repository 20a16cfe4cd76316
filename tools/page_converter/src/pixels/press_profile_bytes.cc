// The CMYK press profile found at build time (HALCYRA_CMYK_PROFILE, its path), as bytes in this
// program's read-only data. Neither the compiler nor ccache sees the included file, so the build
// names it as this object's dependency.
#define HC_STRINGIFY(x) #x
#define HC_PATH(x) HC_STRINGIFY(x)

asm(".section .rodata.halcyra_press_profile,\"a\"\n"
    ".balign 16\n"
    ".globl halcyra_press_profile\n"
    ".hidden halcyra_press_profile\n"
    "halcyra_press_profile:\n"
    ".incbin \"" HC_PATH(HALCYRA_CMYK_PROFILE) "\"\n"
    ".globl halcyra_press_profile_end\n"
    ".hidden halcyra_press_profile_end\n"
    "halcyra_press_profile_end:\n"
    ".previous\n");
