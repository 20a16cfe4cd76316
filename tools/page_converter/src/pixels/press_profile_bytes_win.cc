// The CMYK press profile found at build time (HALCYRA_CMYK_PROFILE, its path), as bytes in this
// program's read-only data, for Windows (PE/COFF sections; the ELF twin is
// press_profile_bytes.cc). The build names the file as this object's dependency.
#define HC_STRINGIFY(x) #x
#define HC_PATH(x) HC_STRINGIFY(x)

asm(".section .rdata$halcyra_press_profile,\"dr\"\n"
    ".balign 16\n"
    ".globl halcyra_press_profile\n"
    "halcyra_press_profile:\n"
    ".incbin \"" HC_PATH(HALCYRA_CMYK_PROFILE) "\"\n"
    ".globl halcyra_press_profile_end\n"
    "halcyra_press_profile_end:\n"
    ".text\n");
