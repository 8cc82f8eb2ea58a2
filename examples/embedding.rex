/* Loads the example Henon series and lets the prediction error choose the embedding: it
   recommends a delay and a dimension and takes them as the embedding in use. The fill factor
   (column 1, dimensions 2 to 6, the whole series) then shows how well each delay and dimension
   unfolds the series, and both tables are saved as text tables (examples/henon.ff.ascii and
   examples/henon.pe.ascii).
   Run from the top of the source tree: kovcli macro examples/embedding.rex */
series = 'examples/henon.txt'
if LOADTS(series) <> 0 then do
  say 'Cannot load' series
  exit 1
end
if CALCPREDICTIONERROR() <> 0 then do
  say 'The prediction error could not be computed'
  exit 2
end
say 'Recommended delay:' GETDELAY(1)
say 'Recommended embedding dimension:' GETEMBEDDINGDIM(1)
say 'Embedding in use: delay' GETDELAY(0) 'dimension' GETEMBEDDINGDIM(0)
if CALCFILLFACTOR(1, 5, 100) <> 0 then do
  say 'The fill factor could not be computed'
  exit 3
end
/* 8 fill factor, 16 prediction error; format 1 = text tables */
if SAVETS(8 + 16, 1, 'examples/henon.ts.ascii') <> 0 then do
  say 'Saving failed'
  exit 4
end
say 'Saved the fill factor and the prediction error as examples/henon.ff.ascii and',
  'examples/henon.pe.ascii'
return 0
