; Switches to graphics mode 13h, as a game or a picture viewer would.
org 100h
        mov ax, 0013h
        int 10h
        mov ax, 4C00h
        int 21h
