// The league's packets against bytes built here from the layout, signed here with libsodium
// directly: what a board of the league writes is read back, and what anyone else could hand
// the inbound (unsigned, forged, oversized, malformed, another version, a replay) is refused.
// Also the bounded inflate that a deflate bomb cannot get past.
#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <string>

#include "league/packet.h"

namespace {

using league::PacketRecord;

const std::string Secret = "sixteen-byte-key-and-some";

// Uses the init, update and final calls because they take a key of any length, where libsodium's
// single call wants exactly 32 bytes. sodium_init gives 1 when the library is already set up, so
// only a negative result is a failure.
std::string HmacHex(const std::string& key, const std::string& bytes) {
  EXPECT_GE(sodium_init(), 0);
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  crypto_auth_hmacsha256_final(&state, mac);
  char hex[2 * sizeof mac + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return hex;
}

// What is signed, laid out by hand: the version line, the head, the empty line, the body.
std::string Unsigned(const std::string& head, const std::string& body) {
  // Length counts the body alone. The CR LF after the body is not counted, but it is signed.
  return "LXPKT 1\r\n" + head + "Length: " + std::to_string(body.size()) + "\r\n\r\n" + body + "\r\n";
}
// The HMAC covers every byte before the Auth line. Another key gives a packet that is well formed
// but signed by someone else.
std::string Signed(const std::string& head, const std::string& body, const std::string& key = Secret) {
  const std::string bytes = Unsigned(head, body);
  return bytes + "Auth: " + HmacHex(key, bytes) + "\r\n";
}
std::string Resigned(const std::string& bytes) {  // for layouts Unsigned cannot make
  // A right HMAC over a wrong layout, so that a refusal is down to the layout and not the
  // signature.
  return bytes + "Auth: " + HmacHex(Secret, bytes) + "\r\n";
}

// The largest body a packet with no fields holds: its Length has five digits.
std::size_t Room() { return league::MaxPacketBytes - Signed("", "").size() - 4; }

const std::string Head = "Kind: CHANGE\r\nFrom: 21:3/110\r\nWho: Joe Smith@MYBBS\r\n";
// Thirteen bytes with the length given, because a zero byte is among them. The CR LF inside shows
// that the body ends by its Length and not at the first line end.
const std::string Body = std::string("\x78\x9c\x00\r\n\xff binary", 13);

TEST(Packet, WrittenAsTheLayoutGivesItAndReadBack) {
  PacketRecord packet;
  league::SetField(packet, "Kind", "CHANGE");
  league::SetField(packet, "From", "21:3/110");
  league::SetField(packet, "Who", "Joe Smith@MYBBS");
  packet.Body = Body;
  const std::string expected = Signed(Head, Body);
  // Only three fields were set; WritePacket adds Length after them and Auth at the end by itself.
  EXPECT_EQ(league::WritePacket(packet, Secret), expected);

  PacketRecord read;
  std::string reason;
  ASSERT_TRUE(league::ReadPacket(expected, Secret, read, reason)) << reason;
  EXPECT_EQ(read.Fields, packet.Fields);
  EXPECT_EQ(read.Body, Body);
  EXPECT_EQ(league::FieldOf(read, "Who"), "Joe Smith@MYBBS");
  // Length is used up in reading and is not kept as a field. FieldOf gives the same empty string
  // for it as for a key that was never there.
  EXPECT_EQ(league::FieldOf(read, "Length"), "");
  EXPECT_EQ(league::FieldOf(read, "Game"), "");
  // Setting a key that exists replaces its value in place, so the count below stays at three.
  league::SetField(read, "Kind", "RESULT");
  EXPECT_EQ(league::FieldOf(read, "Kind"), "RESULT");
  EXPECT_EQ(read.Fields.size(), 3u);
}

TEST(Packet, WhatTheLayoutCannotHoldIsNeverWritten) {
  struct Case { const char* what; std::string key, value; };
  // A line end inside a value would let it write a second field of its own, and Length is the
  // writer's to set. Each refusal gives an empty string, not a shortened packet.
  for (const Case& c : {Case{"line end in a value", "Who", "Joe\r\nKind: RESULT"},
                        Case{"a byte above ASCII", "Who", "Jos\x82"},
                        Case{"a value too long", "Who", std::string(201, 'x')},
                        Case{"a key with a space", "Wh o", "x"},
                        Case{"an empty key", "", "x"},
                        Case{"Length as a field", "Length", "3"}}) {
    SCOPED_TRACE(c.what);
    PacketRecord packet;
    packet.Fields.emplace_back(c.key, c.value);
    EXPECT_EQ(league::WritePacket(packet, Secret), "");
  }
  PacketRecord twice;
  // Filled directly, since SetField replaces a key and could not make a double one.
  twice.Fields = {{"Kind", "A"}, {"Kind", "B"}};
  EXPECT_EQ(league::WritePacket(twice, Secret), "");
  PacketRecord many, most;
  // Length takes one of the 32 head lines, so 31 fields fit and 32 do not.
  for (int i = 0; i < 32; ++i) many.Fields.emplace_back("F" + std::to_string(i), "v");
  most.Fields.assign(many.Fields.begin(), many.Fields.begin() + 31);
  EXPECT_EQ(league::WritePacket(many, Secret), "");
  EXPECT_NE(league::WritePacket(most, Secret), "");
  PacketRecord big, biggest;
  big.Body.assign(league::MaxPacketBytes, 'b');
  EXPECT_EQ(league::WritePacket(big, Secret), "");
  // The body that fills the packet to the last byte. Room starts from a packet whose Length is the
  // single digit 0 and takes off four more for a number of five digits.
  biggest.Body.assign(Room(), 'b');
  const std::string written = league::WritePacket(biggest, Secret);
  EXPECT_EQ(written.size(), league::MaxPacketBytes);
  // Compared inside EXPECT_TRUE so that a failure does not print two whole packets.
  EXPECT_TRUE(written == Signed("", biggest.Body));
}

TEST(Packet, RefusedWithTheReason) {
  const std::string good = Signed(Head, Body);
  std::string flipped = good;
  // CHANGE becomes KHANGE, still a proper field, so only the HMAC can tell.
  flipped[good.find("CHANGE")] = 'K';
  std::string badMac = good;
  // Size - 3 is the last hex digit, just before CR LF. It turns into another digit whatever it
  // was, so the line keeps its form and only the value is wrong.
  badMac[badMac.size() - 3] = badMac[badMac.size() - 3] == '0' ? '1' : '0';
  std::string upperMac = good;
  // The 64 digits lie from size - 66 up to the final CR LF. The same number in capitals is refused
  // for its form, so a packet has just one accepted spelling.
  for (std::size_t i = upperMac.size() - 66; i < upperMac.size() - 2; ++i)
    upperMac[i] = static_cast<char>(toupper(upperMac[i]));
  const std::string oversizedBody(league::MaxPacketBytes, 'x');
  struct Case { const char* what; std::string bytes; const char* reason; };
  // The rows also fix which reason wins. The version 2 row has no Auth line, yet the version is
  // named and not the signature. A value of 201 bytes is reported as a long field, while one of
  // 300 makes the line itself too long. With Length 1 and the body abc, the byte after the a is
  // not the CR LF expected there.
  const Case cases[] = {
      {"a field changed", flipped, "forged"},
      {"another secret", Signed(Head, Body, "another league's secret"), "forged"},
      {"a digit of the HMAC", badMac, "forged"},
      {"no Auth line", Unsigned(Head, Body), "unsigned"},
      {"over the size", Signed(Head, oversizedBody), "oversized"},
      {"one byte over", Signed("", std::string(Room() + 1, 'x')),
       "oversized"},
      {"version 2", "LXPKT 2\r\nLength: 0\r\n\r\n\r\n", "version 2 is not known"},
      {"empty", "", "malformed: no LXPKT line"},
      {"another file", "SEAdog mail\r\n", "malformed: no LXPKT line"},
      {"no version", Resigned("LXPKT \r\nLength: 0\r\n\r\n\r\n"), "malformed: no version on the LXPKT line"},
      {"bare LF", Resigned("LXPKT 1\r\nKind: X\nLength: 0\r\n\r\n\r\n"),
       "malformed: field Kind is not printable"},
      {"head cut short", "LXPKT 1\r\nKind: X", "malformed: a head line too long or not ended by CR LF"},
      {"no colon", Resigned("LXPKT 1\r\nKind X\r\nLength: 0\r\n\r\n\r\n"),
       "malformed: a head line without \": \""},
      {"bad key", Resigned("LXPKT 1\r\nKi_nd: X\r\nLength: 0\r\n\r\n\r\n"),
       "malformed: a key that is not 1-32 letters, digits or -"},
      {"control byte", Resigned("LXPKT 1\r\nKind: \x01\r\nLength: 0\r\n\r\n\r\n"),
       "malformed: field Kind is not printable"},
      {"value too long", Resigned("LXPKT 1\r\nWho: " + std::string(201, 'x') + "\r\nLength: 0\r\n\r\n\r\n"),
       "malformed: field Who is longer than 200 bytes"},
      {"a line past any field", Resigned("LXPKT 1\r\nWho: " + std::string(300, 'x') + "\r\nLength: 0\r\n\r\n\r\n"),
       "malformed: a head line too long or not ended by CR LF"},
      {"a field twice", Resigned("LXPKT 1\r\nKind: A\r\nKind: B\r\nLength: 0\r\n\r\n\r\n"),
       "malformed: field Kind twice"},
      {"Length twice", Resigned("LXPKT 1\r\nLength: 0\r\nLength: 0\r\n\r\n\r\n"),
       "malformed: field Length twice"},
      {"no Length", Resigned("LXPKT 1\r\nKind: A\r\n\r\n\r\n"), "malformed: no Length"},
      {"Length not a number", Resigned("LXPKT 1\r\nLength: -1\r\n\r\n\r\n"), "malformed: Length is not a number"},
      {"Length past the end", Resigned("LXPKT 1\r\nLength: 9\r\n\r\nabc\r\n"),
       "malformed: the body is not Length bytes ended by CR LF"},
      {"Length short of the body", Resigned("LXPKT 1\r\nLength: 1\r\n\r\nabc\r\n"),
       "malformed: the body is not Length bytes ended by CR LF"},
      {"junk for Auth", Unsigned(Head, Body) + "Sig: 00\r\n", "malformed: no Auth line after the body"},
      {"upper-case HMAC", upperMac, "malformed: Auth is not 64 lower-case hex digits"},
      {"short HMAC", Unsigned(Head, Body) + "Auth: abcd\r\n", "malformed: Auth is not 64 lower-case hex digits"},
      {"after Auth", good + "x", "malformed: bytes after the Auth line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PacketRecord packet;
    // A refused packet must leave the caller's record as it was, so nothing of it can be used by
    // mistake.
    packet.Body = "untouched";
    std::string reason;
    EXPECT_FALSE(league::ReadPacket(c.bytes, Secret, packet, reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(packet.Body, "untouched");
    EXPECT_TRUE(packet.Fields.empty());
  }
  std::string head;
  // With Length these are 33 head lines, one too many. The erase further down cuts the last one,
  // F31, and leaves exactly 32.
  for (int i = 0; i < 32; ++i) head += "F" + std::to_string(i) + ": v\r\n";
  PacketRecord packet;
  std::string reason;
  EXPECT_FALSE(league::ReadPacket(Signed(head, ""), Secret, packet, reason));
  EXPECT_EQ(reason, "malformed: more than 32 head lines");
  head.erase(head.rfind("F31"));
  EXPECT_TRUE(league::ReadPacket(Signed(head, ""), Secret, packet, reason)) << reason;
  EXPECT_EQ(packet.Fields.size(), 31u);
}

TEST(Packet, EachSerialTakenOnceWithinTheWindow) {
  league::ReplayWindowRecord window;
  struct Step { uint32_t serial; bool taken; };
  // The window holds the highest serial and the 63 below it. After 66, serial 4 is 62 back and
  // still taken, while 2 is 64 back and outside. After 200, serial 137 is 63 back and taken, but
  // 136 is refused although it never came. Serial 0 is not taken even at the start. The step from
  // 66 to 200 is wider than the 64-bit Seen, and shifting a 64-bit value that far is undefined in
  // C++.
  const Step steps[] = {{0, false},  {1, true},   {1, false},  {3, true},  {2, true},
                        {2, false},  {3, false},  {66, true},  {4, true},  {3, false}, {2, false},
                        {66, false}, {200, true}, {137, true}, {136, false}, {137, false},
                        {199, true}, {199, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.serial);
    EXPECT_EQ(league::TakeSerial(window, s.serial), s.taken);
  }
  // Late serials such as 137 and 199 are marked in the window but do not move its top.
  EXPECT_EQ(window.Highest, 200u);
}

TEST(Packet, DeflatedBytesComeBackWithinTheLimit) {
  std::string state(7427, '\0');
  // Every seventh byte is a letter and the rest are zeros, so the data shrinks well without being
  // all alike.
  for (std::size_t i = 0; i < state.size(); i += 7) state[i] = static_cast<char>('A' + i % 26);
  const std::string deflated = league::Deflate(state);
  EXPECT_LT(deflated.size(), state.size() / 4);
  std::string out;
  ASSERT_TRUE(league::Inflate(deflated, 16384, out));
  EXPECT_EQ(out, state);
  // A limit of exactly the inflated size is enough; one byte less fails and empties the output
  // instead of giving a part.
  EXPECT_TRUE(league::Inflate(deflated, state.size(), out));
  EXPECT_FALSE(league::Inflate(deflated, state.size() - 1, out));
  EXPECT_TRUE(out.empty());

  // zlib's own compress: the stream is the standard one, not a private variant.
  uLongf size = compressBound(5);
  std::string standard(size, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(standard.data()), &size,
                     reinterpret_cast<const Bytef*>("hello"), 5), Z_OK);
  // compressBound only gives an upper bound, and compress sets size to what it really wrote. The
  // unused bytes must go, since Inflate refuses anything after the end of the stream.
  standard.resize(size);
  ASSERT_TRUE(league::Inflate(standard, 100, out));
  EXPECT_EQ(out, "hello");

  struct Case { const char* what; std::string bytes; };
  // A stream has to be complete and end with the input. Half of one fails even though its
  // beginning inflates properly.
  for (const Case& c : {Case{"not deflated", "plain text"}, Case{"cut short", deflated.substr(0, deflated.size() / 2)},
                        Case{"trailing bytes", deflated + "x"}, Case{"empty", ""}}) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(league::Inflate(c.bytes, 16384, out));
    EXPECT_TRUE(out.empty());
  }
}

TEST(Packet, ADeflateBombStopsAtTheLimit) {
  // 256 MiB of zeros deflates to about a quarter megabyte; the inflate must give up at the limit after
  // reading only the start of it.
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, 9), Z_OK);
  std::string bomb;
  // One block of 1 MiB fed 256 times, so the test never holds the whole 256 MiB itself.
  const std::string zeros(1 << 20, '\0');
  unsigned char out[65536];
  for (int i = 0; i < 256; ++i) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    // A full output buffer means deflate may have more waiting, so it is called again until room
    // is left over. Z_FINISH comes only with the last block, as it closes the stream.
    do {
      stream.next_out = out;
      stream.avail_out = sizeof out;
      deflate(&stream, i == 255 ? Z_FINISH : Z_NO_FLUSH);
      bomb.append(reinterpret_cast<char*>(out), sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  std::string inflated = "before";
  EXPECT_FALSE(league::Inflate(bomb, 16384, inflated));
  EXPECT_TRUE(inflated.empty());
  // Looks at capacity because an emptied string can keep its memory. It would show if the bomb had
  // been unpacked in full and then thrown away.
  EXPECT_LE(inflated.capacity(), std::size_t{1} << 20);
}

TEST(Packet, Sha256OfKnownBytes) {
  // No bytes still have a digest. The empty hash of an unplayed game therefore comes from
  // StateHash and not from here.
  EXPECT_EQ(league::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(league::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
