// Speed trails: each ring of the tube sits at its centre and opens along its
// direction by the first value; the rings fade and shrink with their age on
// the trail's timer (about 3.1 timer units), the second value scaling the glow.
// The trail picture runs from its clear end (u 0) to white (u 1): the newest
// ring, at the car, glows most.
float4x4 View;
float4x4 Proj;
float Timer;

void main(float3 centre : POSITION, float3 direction : NORMAL0, float3 axis : NORMAL1, float birth : TEXCOORD0,
          float value1 : TEXCOORD1, float value2 : TEXCOORD2,
          out float4 oPosition : POSITION, out float4 oColour : COLOR0, out float2 oUv : TEXCOORD0)
{
  float age = saturate((Timer - birth) / 3.1);
  float3 world = centre + direction * value1 * (1.0 - age);
  oPosition = mul(mul(float4(world, 1.0), View), Proj);
  oColour = float4(1.0, 1.0, 1.0, (1.0 - age) * saturate(value2));
  oUv = float2(1.0 - age, 0.5 + 0.5 * dot(direction, normalize(axis + float3(0.0, 0.0, 1e-6))));
}
