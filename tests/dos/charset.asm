; CHARSET.COM: every code 00h-FFh in four colours, straight into text memory: row
; 1 + code / 16, five columns a code (four colours and a blank). The cursor is hidden
; (AH=01h, CX=2000h) and attribute bit 7 brightens the background (AX=1003h, BL=0);
; then the program waits for a key. Built with -DHEIGHT=n it first loads FONT.FNT,
; n rows a glyph, with AX=1110h; with -DDARK only the dark backgrounds are used, for
; an emulator that keeps blinking on.
        org 100h
        mov ax, 0003h
        int 10h
%ifdef HEIGHT
        mov ax, 1110h
        mov bx, HEIGHT << 8
        mov cx, 256
        xor dx, dx
        mov bp, font
        int 10h
%endif
        mov ah, 01h
        mov cx, 2000h
        int 10h
        mov ax, 1003h
        xor bl, bl
        int 10h
        mov ax, 0B800h
        mov es, ax
        xor cx, cx
.code:  mov ax, cx
        shr ax, 4
        inc ax
        mov bx, 160
        mul bx
        mov di, ax
        mov ax, cx
        and ax, 0Fh
        mov bx, 10
        mul bx
        add di, ax
        mov si, colours
        mov dx, 4
.colour:
        mov al, cl
        mov ah, [si]
        stosw
        inc si
        dec dx
        jnz .colour
        inc cx
        cmp cx, 256
        jb .code
        xor ah, ah
        int 16h
        mov ax, 4C00h
        int 21h
%ifdef DARK
colours db 1Eh, 4Fh, 71h, 2Ch
%else
colours db 1Eh, 4Fh, 0F1h, 0ACh
%endif
%ifdef HEIGHT
font:   incbin "FONT.FNT"
%endif
