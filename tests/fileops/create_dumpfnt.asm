; DUMPFNT.COM - copies the VGA character generator (plane 2, font block 0: 256
; glyphs of 32 bytes) to C:\OUT.BIN, for the loader test. Taken unchanged in its
; code from the project's shared DOSBox recipe (recipes/dos/src/dumpfnt.asm).
; Exit code 0 = ok, 1 = create failed, 2 = short write.
        org 100h
SEQ     equ 3C4h
GC      equ 3CEh
start:  cld
        cli
        ; --- map plane 2 at A000h, linear, no odd/even ---
        mov dx, SEQ
        mov ax, 0100h           ; sync reset
        out dx, ax
        mov ax, 0402h           ; map mask: plane 2
        out dx, ax
        mov ax, 0704h           ; memory mode: ext mem, no odd/even, sequential
        out dx, ax
        mov ax, 0300h           ; end reset
        out dx, ax
        mov dx, GC
        mov ax, 0204h           ; read map select: plane 2
        out dx, ax
        mov ax, 0005h           ; graphics mode: read mode 0, odd/even off
        out dx, ax
        mov ax, 0406h           ; misc: A000h 64K, no chain odd/even
        out dx, ax
        sti
        ; --- copy 8192 bytes A000:0000 -> DS:buf ---
        push ds
        push es
        push ds
        pop es
        mov di, buf
        mov ax, 0A000h
        mov ds, ax
        xor si, si
        mov cx, 8192/2
        rep movsw
        pop es
        pop ds
        ; --- restore colour text-mode settings ---
        cli
        mov dx, SEQ
        mov ax, 0100h
        out dx, ax
        mov ax, 0302h           ; map mask: planes 0,1
        out dx, ax
        mov ax, 0304h           ; memory mode: ext mem, odd/even
        out dx, ax
        mov ax, 0300h
        out dx, ax
        mov dx, GC
        mov ax, 0004h           ; read map 0
        out dx, ax
        mov ax, 1005h           ; odd/even on
        out dx, ax
        mov ax, 0E06h           ; B800h 32K, chain odd/even, text
        out dx, ax
        sti
        ; --- write the file ---
        mov ah, 3Ch             ; create
        xor cx, cx
        mov dx, fname
        int 21h
        mov bl, 1
        jc fail
        mov bx, ax
        mov ah, 40h             ; write
        mov cx, 8192
        mov dx, buf
        int 21h
        jc short_w
        cmp ax, 8192
        jne short_w
        mov ah, 3Eh             ; close
        int 21h
        mov ax, 4C00h
        int 21h
short_w: mov ah, 3Eh
        int 21h
        mov bl, 2
fail:   mov al, bl
        mov ah, 4Ch
        int 21h

fname   db 'C:\OUT.BIN', 0
buf:                            ; 8192 bytes past the end of the image (COM gets 64K)
