/* A cartridge image: everything from address 0, in source order. */
SECTIONS
{
  . = 0;
  .text : { *(.text) *(.data) *(.rodata*) }
  /DISCARD/ : { *(.bss) *(.comment) *(.note*) }
}
