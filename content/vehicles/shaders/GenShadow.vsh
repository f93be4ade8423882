// The headlight projector's shadow map: what stands in the beam, seen from
// the lamp (View and Proj are the projector's while the map is drawn), with
// its distance along the beam as a fraction of the projector's range.
float4x4 World;
float4x4 View;
float4x4 Proj;
float RangeScale;

struct VS_OUT {
  float4 Pos : POSITION;
  float4 Depth : TEXCOORD0;
};

VS_OUT main(float3 p : POSITION) {
  VS_OUT o;
  float4 w = mul(float4(p, 1), World);
  o.Pos = mul(mul(w, View), Proj);
  o.Depth = o.Pos.w * RangeScale;
  return o;
}
