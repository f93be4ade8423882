"""The 32-bit ID of a class or message name, worked out apart from the game
for the python descriptions of its files and frames."""


def hash_type_name(name):
    """A non-reflected CRC-32 (polynomial 0x04C11DB7) over the name's bytes
    from register 0, XOR the byte length; a result that is not positive as a
    signed 32-bit number is made again from register 1, 2, ..."""
    data = name.encode("latin-1")
    start = 0
    while True:
        crc = start
        for byte in data:
            crc ^= byte << 24
            for _ in range(8):
                crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else (crc << 1)
                crc &= 0xFFFFFFFF
        value = crc ^ len(data)
        if value >= 0x80000000:
            value -= 1 << 32
        if value > 0:
            return value
        start += 1
