; Asks for a name (function 0Ah), greets it, then waits for a key through INT 16h
; and shows its character code in hexadecimal.
org 100h
        mov ah, 9
        mov dx, ask
        int 21h
        mov ah, 0Ah
        mov dx, buffer
        int 21h
        mov ah, 9
        mov dx, hello
        int 21h
        mov bl, [buffer + 1]
        xor bh, bh
        mov byte [buffer + 2 + bx], "$"
        mov ah, 9
        mov dx, buffer + 2
        int 21h
        mov ah, 9
        mov dx, press
        int 21h
        xor ah, ah
        int 16h
        mov bl, al
        mov cl, 4
        shr al, cl
        call digit
        mov al, bl
        and al, 0Fh
        call digit
        mov ah, 9
        mov dx, crlf
        int 21h
        mov ax, 4C00h
        int 21h
digit:  add al, "0"
        cmp al, "9"
        jbe .out
        add al, 7
.out:   mov dl, al
        mov ah, 2
        int 21h
        ret
ask     db "Your name? $"
hello   db 13, 10, "Hello, $"
press   db "! Press a key: $"
crlf    db 13, 10, "$"
buffer  db 20, 0
        times 21 db 0
