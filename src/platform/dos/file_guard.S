# The handlers the program's own file work puts on DOS's interrupts for that time
# (dos_file_work_begin): a critical error fails the call (AL = 3), with no question to
# the user and no foreground program's handler; Ctrl+C and Ctrl+Break are ignored
# (an interrupt return lets DOS go on with the call).

        .code16
        .text

        .globl critical_fail_isr
        .type critical_fail_isr, @function
critical_fail_isr:
        mov     $3, %al
        .globl break_ignore_isr
        .type break_ignore_isr, @function
break_ignore_isr:
        iret
        .size break_ignore_isr, . - break_ignore_isr
        .size critical_fail_isr, . - critical_fail_isr
