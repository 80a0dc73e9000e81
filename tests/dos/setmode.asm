; Sets colour text mode 3 through INT 10h and ends.
org 100h
        mov ax, 0003h
        int 10h
        mov ax, 4C00h
        int 21h
