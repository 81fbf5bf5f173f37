#!/usr/bin/env python3
"""Reference model of the TCryptLib cipher, written separately from the C++ code.

It prints the known-answer vectors that tcryptlib_test.cpp pins, so that a change to the
generator, the key words, the keystream or the permutation shows up as a failing test.
Run: python3 tests/records/cipher_reference.py
"""

M32 = 0xFFFFFFFF
BLOCK = 32768


class Rng:
    def __init__(self, seed):
        self.seed = seed & M32

    def draw(self, n):
        self.seed = (self.seed * 134775813 + 1) & M32
        return (self.seed * n) >> 32


def keys(password):
    raw = password.ljust(12, b"\0")
    return [int.from_bytes(raw[i:i + 4], "little") for i in (0, 4, 8)]


def encrypt(data, password=b"473829", add=4127, mult=7193):
    k1, k2, k3 = keys(password)
    rng, s = Rng(k1), k2
    out = bytearray()
    nblocks = len(data) // BLOCK + 1
    for k in range(nblocks):
        b = bytearray(data[k * BLOCK:(k + 1) * BLOCK])
        n = len(b)
        p = [rng.draw((n - 1) & M32) + 1 for _ in range(n)]
        for i in range(n):
            x = (s ^ (s >> 8) ^ (s >> 16) ^ (s >> 24)) & 0xFF
            r = rng.draw(255)
            c = (b[i] ^ x ^ r) & 0xFF
            b[i] = c
            s = ((c + s + k3) * (mult & M32) + (add & M32)) & M32
        for i in range(n):
            j = p[i] - 1
            b[i], b[j] = b[j], b[i]
        out += b
    return out.hex().upper()


def pattern(n):
    return bytes((i * 7 + 3) & 0xFF for i in range(n))


if __name__ == "__main__":
    print("default 'secret':", encrypt(b"secret"))
    print("default 1 byte 'A':", encrypt(b"A"))
    print("12-char key 'Hello, world!':",
          encrypt(b"Hello, world!", b"abcdefghijkl", add=1234, mult=5678))
    print("negative keys 'x' * 5:", encrypt(b"xxxxx", b"k", add=-3, mult=-7))
    big = encrypt(pattern(40000))
    print("40000 pattern, digits 65520..65552:", big[65520:65552])
    print("40000 pattern, last 32 digits:", big[-32:])
