// Compiled to assembly only (never linked), with a list of rows that the build names:
// -include LIST -DVESTREL_ASM_ROWS=ROWS (cmake/dos.cmake). Each row X(name, value) becomes
// a line "->NAME VALUE" that asm_offsets.cmake turns into the assembler's header.
#define VESTREL_ASM_ROW(name, value) asm volatile("\n->" #name " %c0" : : "i"(value));

void asm_offsets() {
    VESTREL_ASM_ROWS(VESTREL_ASM_ROW)
}
