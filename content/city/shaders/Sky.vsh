// The sky sphere, centred on the camera by its World.
float4x4 World;
float4x4 View;
float4x4 Proj;

struct VS_OUT {
  float4 Pos : POSITION;
  float2 Uv : TEXCOORD0;
};

VS_OUT main(float3 p : POSITION, float2 uv : TEXCOORD0) {
  VS_OUT o;
  o.Pos = mul(mul(mul(float4(p, 1), World), View), Proj);
  o.Uv = uv;
  return o;
}
