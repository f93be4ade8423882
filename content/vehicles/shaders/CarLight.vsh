// A surface in a headlight's beam, drawn over itself as the game camera sees
// it: where the beam falls on it (ShadowAdjustment takes a world point to the
// projector's picture, u and v still to be divided by w) and how far along
// the beam it lies (w times RangeScale). TEXTURED surfaces pass their own
// texture coordinates on.
float4x4 World;
float4x4 View;
float4x4 Proj;
float4x4 ShadowAdjustment;
float RangeScale;

struct VS_OUT {
  float4 Pos : POSITION;
  float4 Beam : TEXCOORD0;
  float2 Uv : TEXCOORD1;
};

#ifdef TEXTURED
VS_OUT main(float3 p : POSITION, float2 uv : TEXCOORD0) {
#else
VS_OUT main(float3 p : POSITION) {
  float2 uv = float2(0, 0);
#endif
  VS_OUT o;
  float4 w = mul(float4(p, 1), World);
  o.Pos = mul(mul(w, View), Proj);
  o.Beam = mul(w, ShadowAdjustment);
  o.Beam.z = o.Beam.w * RangeScale;
  o.Uv = uv;
  return o;
}
