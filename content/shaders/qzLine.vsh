// Debug lines in world space, seen through the View and Proj of the block
// the video's viewport was set with.
float4x4 View;
float4x4 Proj;

void main(float3 position : POSITION, float4 colour : COLOR0,
          out float4 oPosition : POSITION, out float4 oColour : COLOR0)
{
  oPosition = mul(mul(float4(position, 1.0), View), Proj);
  oColour = colour;
}
