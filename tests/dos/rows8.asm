; Loads the adapter's 8x8 font with AX=1112h, which sets the rows anew: 50 on a VGA.
org 100h
        mov ax, 1112h
        xor bl, bl
        int 10h
        mov ah, 9
        mov dx, done
        int 21h
        mov ax, 4C00h
        int 21h
done    db "50 rows.", 13, 10, "$"
